#pragma once
// CtrlCtrlEditView: the editor row of a Controller channel in the channel editor: its
// drive type and auto-tuning control mode, each a choice with a read-only twin, and
// below them one row per compensator that has an editor of its own. Both choices are
// read-only while test applications run or hydraulics are on; the compensator rows
// follow the states by themselves.

#include "editors/control/SystemStateWatch.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/TextBxView.h"

#include <vector>

class ChoiceBox;
class ControllerCtrlChan;
class StrTextBox;

class CtrlCtrlEditView : public CtrlContainer
{
    CV_CLASS(CtrlCtrlEditView)
public:
    static constexpr int kRowHeight = 16;
    static constexpr int kChoiceRows = 2;

    CtrlCtrlEditView();
    CtrlCtrlEditView(ControllerCtrlChan* channel, QWidget* parent, int width, int height);
    ~CtrlCtrlEditView() override;

    // Kept over File > Open: shows `model`, a Controller channel whose compensators
    // are of the classes, in the order, of the channel the view was made for (so the
    // same compensators have an editor row); false for any other.
    bool rebind(VObject* model) override;
    void applyLockState();

    ChoiceBox* driveTypeBox() const { return driveTypeBox_; }
    ChoiceBox* autoTuneBox() const { return autoTuneBox_; }
    const ReadOnlyTwin& driveTypeTwin() const { return driveTypeTwin_; }
    const ReadOnlyTwin& autoTuneTwin() const { return autoTuneTwin_; }
    // The compensator editors, in the order of the channel's compensator list.
    const std::vector<VWindow*>& compensatorViews() const { return compensators_; }
    // The height asked of the container in dialog units: 16 per compensator row plus 32.
    int contentHeight() const { return height_; }

private:
    ObjectRef<ControllerCtrlChan> channel_;
    std::vector<VWindow*> compensators_;
    // The channel's kind and the classes of its compensators when the view was made,
    // and the place in that list of each compensator that has a row.
    int channelType_ = 0;
    std::vector<const VClass*> compensatorClasses_;
    std::vector<int> rowCompensators_;
    StrTextBox* driveTypeCaption_ = nullptr;
    StrTextBox* autoTuneCaption_ = nullptr;
    ChoiceBox* driveTypeBox_ = nullptr;
    ChoiceBox* autoTuneBox_ = nullptr;
    ReadOnlyTwin driveTypeTwin_;
    ReadOnlyTwin autoTuneTwin_;
    int height_ = 0;
    SystemStateWatch states_;
};
