#pragma once
// ActionRampView: the settings row of a ramp action: the ramp time, the control
// channel it ramps and, for that channel, the control mode and the end level.

#include "monitors/ActionSettingsView.h"
#include "platform/parameters/ObjectRef.h"

class ActionRamp;
class ChoiceBox;
class SelectorBar;
class TextBxView;
class VfyEditLineView;

class ActionRampView : public ActionSettingsView
{
    CV_CLASS(ActionRampView)
public:
    ActionRampView();
    ActionRampView(ActionRamp* action, QWidget* parent, int width, int height);
    ~ActionRampView() override;

    // Kept over File > Open: shows `model`, a ramp action.
    bool rebind(VObject* model) override;

    ActionRamp* getAction() const { return action_; }
    VfyEditLineView* rampTimeLine() const { return rampTime_; }
    SelectorBar* channelBar() const { return channelBar_; }
    ChoiceBox* modeBox() const { return modeBox_; }
    VfyEditLineView* endLevelLine() const { return endLevel_; }

private:
    ObjectRef<ActionRamp> action_;
    VfyEditLineView* rampTime_ = nullptr;
    SelectorBar* channelBar_ = nullptr;
    ChoiceBox* modeBox_ = nullptr;
    VfyEditLineView* endLevel_ = nullptr;
    TextBxView* timeUnit_ = nullptr;
    TextBxView* levelUnit_ = nullptr;
};
