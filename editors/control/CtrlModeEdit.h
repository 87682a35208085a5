#pragma once
// CtrlModeEdit: the manager of the "Edit Control Modes" window. The operator picks a
// control channel (row 0) and one of its mode slots (row 1); the "Control Mode
// Definition" group (row 2) edits the held mode's name, type and label, and the mode's
// own definition group (row 3: PIDF, CASC or CLC) follows below. The offered labels
// are the letters A to T with the mode's feedback dimension and type name; a mode
// without a feedback dimension gets an empty, locked label choice. The bars offer
// each channel and mode slot under its object's present name and follow every rename.

#include "editors/control/ControlEditor.h"
#include "editors/control/HeldNameList.h"
#include "platform/parameters/ObjectRef.h"

class ControlChannel;
class ControlMode;
class SystemControlChannel;
class SystemControlMode;
class VFont;

class CtrlModeEdit : public ControlEditor
{
    CV_CLASS(CtrlModeEdit)
public:
    static constexpr long kRecordVersion = 1;
    static constexpr int kLabelLetters = 20;

    CtrlModeEdit();
    CtrlModeEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                 VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~CtrlModeEdit() override;

    void initialize();

    TextParm* getNameParm() const override;
    OneOfList* getTypeChoice() const override;

    int channelChosen(ListItem& item, MStatus* status);
    int channelReplaced(ControlChannel* channel);
    int modeChosen(ListItem& item, MStatus* status);
    int modeReplaced(ControlMode* mode);
    int feedbackChanged(const Text& dimension, const Text& typeName);
    int choiceChanged(Parameter& choice, MStatus* status);

    OneOfList& channelChoice() { return channelChoice_; }
    OneOfList& modeChoice() { return modeChoice_; }
    ControlChannel* getShownChannel() const { return channel_; }
    ControlMode* getShownMode() const { return mode_; }
    SystemControlMode* getSelectedModeHolder() const { return modeHolder_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    void buildContents() override;
    int typeRow() const override { return 2; }
    QWidget* makeModelView(QWidget* parent) override;
    int applyLabel(ListItem& item, MStatus* status) override;
    void systemAdopted() override;

private:
    void connectChoices();
    void followChannelHolder(SystemControlChannel* holder);
    void followModeHolder(SystemControlMode* holder);
    void unfollowMode();
    void rebuildLabelList();

    // Each before the choice over it, which thus lets go of it first.
    HeldNameList channelNames_;
    HeldNameList modeNames_;
    OneOfList channelChoice_;
    ObjectRef<ControlChannel> channel_;
    ObjectRef<SystemControlChannel> channelHolder_;
    OneOfList modeChoice_;
    ObjectRef<ControlMode> mode_;
    ObjectRef<SystemControlMode> modeHolder_;
};
