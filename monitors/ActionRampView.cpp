/*
 * Lays out a ramp action's settings from top to bottom: ramp time, channel bar, control mode and
 * end level, the two numbers each with a unit text beside them. Time, mode and level are twins
 * that the base turns read-only while tests run; the channel bar is not. Without an action the
 * controls are made unbound, and rebind can give them one later.
 */
#include "monitors/ActionRampView.h"

#include "outputs/actions/ActionRamp.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

CV_REGISTER(ActionRampView, ActionSettingsView)

ActionRampView::ActionRampView() = default;

ActionRampView::ActionRampView(ActionRamp* action, QWidget* parent, int width, int height)
    : ActionSettingsView(action ? action->getOwner() : nullptr, parent, width, height), action_(action)
{
    Number* time = action ? &action->getRampTime() : nullptr;
    Number* level = action ? &action->getEndLevel() : nullptr;
    new StrTextBox(6437, VFrame::fractions(0.01, 0.1, 0.295, 0.17), this);
    rampTime_ = new VfyEditLineView(time, VFrame::fractions(0.35, 0.08, 0.32, 0.17), this);
    addTwin(rampTime_);
    timeUnit_ = new TextBxView(time, 1, VFrame::fractions(0.7, 0.1, 0.29, 0.15), this);
    // The bar starts at 0.27 of the height and takes 0.34, so it ends at 0.61, just above the mode
    // row at 0.63.
    channelBar_ = new SelectorBar(action ? &action->getChannelChoice() : nullptr, 6435,
                                  VFrame(0, VFrame::encodeFraction(0.27), VFrame::encodeFraction(1.0),
                                         VFrame::encodeFraction(0.34)),
                                  this);
    channelBar_->show();
    new StrTextBox(6436, VFrame::fractions(0.01, 0.63, 0.295, 0.15), this);
    modeBox_ = new ChoiceBox(action ? &action->getModeChoice() : nullptr, VFrame::fractions(0.35, 0.63, 0.625, 0.15), this);
    addTwin(modeBox_);
    new StrTextBox(6438, VFrame::fractions(0.01, 0.81, 0.295, 0.15), this);
    endLevel_ = new VfyEditLineView(level, VFrame::fractions(0.35, 0.8, 0.32, 0.17), this);
    addTwin(endLevel_);
    levelUnit_ = new TextBxView(level, 1, VFrame::fractions(0.7, 0.81, 0.29, 0.15), this);
    // Last, so that all three twins get the present test state.
    followTests();
}

ActionRampView::~ActionRampView() = default;

bool ActionRampView::rebind(VObject* model)
{
    auto* ramp = cvCast<ActionRamp>(model);
    if (!ramp)
        return false;
    action_ = ramp;
    rampTime_->setupNumber(&ramp->getRampTime());
    // A unit text reads the same number as its edit line, so both must be moved together or the
    // unit would belong to the old action.
    timeUnit_->setupNumber(&ramp->getRampTime(), 1);
    channelBar_->setup(&ramp->getChannelChoice());
    modeBox_->setup(&ramp->getModeChoice());
    endLevel_->setupNumber(&ramp->getEndLevel());
    levelUnit_->setupNumber(&ramp->getEndLevel(), 1);
    // Runs after the controls have their new models, since it rebinds the twins and then applies
    // the test state of the new action's System.
    rebindSettings(ramp->getOwner());
    return true;
}
