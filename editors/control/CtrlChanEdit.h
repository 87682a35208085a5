#pragma once
// CtrlChanEdit: the manager of the "Edit Control Channels" window. The operator picks
// one slot of the System's Control Channel Hardware List in the selector bar (row 0);
// the "Control Channel Definition" group (row 1) edits the held channel's name, type
// and label, and the channel's own editor (row 2: drive type, auto-tuning mode and
// compensators of a Controller channel) follows below. A type change replaces the
// held channel; the window follows the replacement. The bar offers each slot under
// its channel's present name and follows every rename.

#include "editors/control/ControlEditor.h"
#include "editors/control/HeldNameList.h"
#include "platform/parameters/ObjectRef.h"

class ControlChannel;
class CtrlChanTypeView;
class SystemControlChannel;
class VFont;

class CtrlChanEdit : public ControlEditor
{
    CV_CLASS(CtrlChanEdit)
public:
    static constexpr long kRecordVersion = 2;

    CtrlChanEdit();
    CtrlChanEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                 VMenuItem* menuItem = nullptr, VButton* button = nullptr);
    ~CtrlChanEdit() override;

    void initialize();

    TextParm* getNameParm() const override;
    OneOfList* getTypeChoice() const override;

    int channelChosen(ListItem& item, MStatus* status);
    int channelReplaced(ControlChannel* channel);
    int holderChanged(Parameter& holder, MStatus* status);
    int channelChoiceChanged(Parameter& choice, MStatus* status);

    OneOfList& channelChoice() { return channelChoice_; }
    ControlChannel* getShownChannel() const { return channel_; }
    SystemControlChannel* getSelectedHolder() const { return holder_; }

    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    int isEqual(const VObject* other) const override;

protected:
    void buildContents() override;
    int typeRow() const override { return 1; }
    QWidget* makeModelView(QWidget* parent) override;
    int applyLabel(ListItem& item, MStatus* status) override;
    void systemAdopted() override;

private:
    void connectChoice();
    void followHolder(SystemControlChannel* holder);
    void rebuildLabelList();

    // Before the choice over it, which thus lets go of it first.
    HeldNameList channelNames_;
    OneOfList channelChoice_;
    ObjectRef<ControlChannel> channel_;
    ObjectRef<SystemControlChannel> holder_;
};
