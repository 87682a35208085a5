#pragma once
// AutoTuneInitView: the start dialog of an auto-tuning run ("Auto Tuning"). It
// offers the two end levels between which the tuner drives the mode's feedback,
// within the feedback's range (on the real controller the A/D range of its
// channel, symmetric about zero). The operator types both, also with no auto-tuning
// mode chosen for the channel: the controller moves only between the levels shown,
// never over the whole range on its own. "Start Auto Tuning" checks
// the levels, has the operator confirm the warning and starts the tuner; every
// refusal keeps the dialog open with its message.

#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/Range.h"
#include "platform/viewutil/VerifyModalDialog.h"

#include <functional>

class PIDF;
class Signal;
class StrTextBox;
class TextBxView;
class VfyEditLineView;

class AutoTuneInitView : public VerifyModalDialog
{
    CV_CLASS(AutoTuneInitView)
public:
    AutoTuneInitView();
    AutoTuneInitView(const VFont* font, PIDF* mode, QWidget* parent, int x, int y);
    ~AutoTuneInitView() override;

    // The end-level range of a feedback signal: on the real controller from the A/D
    // scale s and offset o of its channel, 10 s - o s down to its negation; elsewhere,
    // or when the controller gives no usable scale, the signal's full-scale range.
    // The minimum is never above the maximum.
    static void endLevelRange(const Signal& feedback, int runMode, float& minimum, float& maximum);

    Number& endLevel1() { return level1_; }
    Number& endLevel2() { return level2_; }
    const Range& endLevelRange() const { return range_; }
    VfyEditLineView* endLevelLine(int level) const { return level == 1 ? line1_ : line2_; }

    // Called once the tuner was started, before the dialog closes.
    void setStartedHandler(std::function<void()> handler) { started_ = std::move(handler); }

protected:
    int applyChanges(MStatus* status) override;

private:
    void buildControls();
    void showEndLevelControls();

    ObjectRef<PIDF> mode_;
    Range range_;
    Number level1_;
    Number level2_;
    VfyEditLineView* line1_ = nullptr;
    VfyEditLineView* line2_ = nullptr;
    TextBxView* value1_ = nullptr;
    TextBxView* value2_ = nullptr;
    std::function<void()> started_;
};
