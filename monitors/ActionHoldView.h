#pragma once
// ActionHoldView: the settings row of a hold action: the control channel it holds
// and, for that channel, the control mode the hold switches to.

#include "monitors/ActionSettingsView.h"
#include "platform/parameters/ObjectRef.h"

class ActionHold;
class ChoiceBox;
class SelectorBar;

class ActionHoldView : public ActionSettingsView
{
    CV_CLASS(ActionHoldView)
public:
    ActionHoldView();
    ActionHoldView(ActionHold* action, QWidget* parent, int width, int height);
    ~ActionHoldView() override;

    // Kept over File > Open: shows `model`, a hold action.
    bool rebind(VObject* model) override;

    ActionHold* getAction() const { return action_; }
    SelectorBar* channelBar() const { return channelBar_; }
    ChoiceBox* modeBox() const { return modeBox_; }

private:
    ObjectRef<ActionHold> action_;
    SelectorBar* channelBar_ = nullptr;
    ChoiceBox* modeBox_ = nullptr;
};
