/*
 * Shows a hold action's channel selector above a labelled control mode box, both bound to the
 * action's own choices. Only the mode box is registered as a twin, so running tests make it
 * read-only but not the channel bar. rebind points the existing controls at another action.
 */
#include "monitors/ActionHoldView.h"

#include "outputs/actions/ActionHold.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(ActionHoldView, ActionSettingsView)

ActionHoldView::ActionHoldView() = default;

ActionHoldView::ActionHoldView(ActionHold* action, QWidget* parent, int width, int height)
    : ActionSettingsView(action ? action->getOwner() : nullptr, parent, width, height), action_(action)
{
    channelBar_ = new SelectorBar(action ? &action->getChannelChoice() : nullptr, 6435,
                                  VFrame::fractions(0, 0, 1.0, 0.6), this);
    channelBar_->show();
    new StrTextBox(6436, VFrame::fractions(0.01, 0.65, 0.295, 0.325), this);
    modeBox_ = new ChoiceBox(action ? &action->getModeChoice() : nullptr, VFrame::fractions(0.35, 0.65, 0.625, 0.325), this);
    addTwin(modeBox_);
    // Comes after addTwin, because it applies the present test state at once to the twins
    // registered so far.
    followTests();
}

ActionHoldView::~ActionHoldView() = default;

bool ActionHoldView::rebind(VObject* model)
{
    // Another kind of action is refused before anything changes.
    auto* hold = cvCast<ActionHold>(model);
    if (!hold)
        return false;
    action_ = hold;
    channelBar_->setup(&hold->getChannelChoice());
    modeBox_->setup(&hold->getModeChoice());
    rebindSettings(hold->getOwner());
    return true;
}
