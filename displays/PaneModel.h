#pragma once
// PaneModel: one pane of the controller's hand-held display: up to 13 rows, each the
// pane line of an object the operator chose (an input signal, a control channel or a
// fixed pane line), one selected row, and three soft keys: key 1 runs the selected
// object's action and shows its message, keys 2 and 3 move the selection up and down
// over the rows whose objects offer an action.

#include "core/objects/KRMValidObject.h"
#include "core/objects/PolledPane.h"
#include "core/system/SlotObject.h"
#include "platform/parameters/ManyOfList.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/TwoState.h"

#include <array>
#include <cstdint>

class PaneModel : public KRMValidObject, public PolledPane, public SlotObject
{
    CV_CLASS(PaneModel)
public:
    static constexpr int kRows = 13;
    static constexpr int kColumns = 40;
    // Row attributes.
    enum : int16_t { Plain = 7, Selected = 112, Acting = 240 };

    PaneModel();
    PaneModel(System* owner, short paneNumber);
    PaneModel(int, System* owner, short paneNumber);
    ~PaneModel() override;
    void releaseLinks() override;

    int create();
    int setEnabled(int enable, MStatus* status);
    int refresh() override;
    int updateLines();
    int clearRows(int end, int start);
    void clearAllRows() override;
    int moveSelection(int down);
    int paneEventCB(int eventId);
    int getErrorStatus(MStatus* out) override;

    // The choices' callbacks.
    int displayChoiceCB(ListItem& item, MStatus* status);
    int addLine(ListItem& item, MStatus* status);
    int selectedObjectChangedCB(Parameter& parameter, MStatus* status);

    short getSlotNumber() const override { return paneNumber; }
    int16_t getControllerPaneId() const override { return paneHandle; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    int16_t paneHandle = -1;
    short paneNumber = 0;
    long active = 0;
    long actionRunning = 0;
    long messageCleared = 0;
    std::array<Text, kRows> rowTexts;
    long shownLines = 0;
    TwoState displayList;
    long enabled = 0;
    ManyOfList linesList;
    long selectedRow = 0;
    ObjectRef<KRMValidObject> selectedObject;

private:
    void init(bool registerPane);
    void connectEvents();
    void disconnectEvents();
    void bindChoiceCBs();
    void setSelectedObject(KRMValidObject* object);
    // The object on a row of the chosen lines, or none.
    KRMValidObject* lineObject(int row) const;
    int lineCount() const;
    bool realMode() const;
    // Writes a row; false when the controller refused the write: the pod still shows
    // what it showed before, and the row is written again at the next update.
    bool writeRow(int row, int16_t attribute, const Text& text);
    void labelKey(int key, const Text& label);
    void clearMessage();
    void buildLines();
};
