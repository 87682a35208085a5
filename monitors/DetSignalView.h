#pragma once
// DetSignalView: one row of the Limits table: the input signal's name, the upper
// limit of its limit detector with its action, the lower limit with its action, and
// the signal's unit. Limits and actions are the detector's own parameters. A signal
// without a limit detector shows empty, disabled limit cells. Kept over File > Open,
// the row binds itself to another input signal that has a limit detector as its own
// had (or has none as its own had none).

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class InputSignal;
class LimitDetector;
class TextBxView;
class VfyEditLineView;

class DetSignalView : public CtrlContainer
{
    CV_CLASS(DetSignalView)
public:
    DetSignalView();
    DetSignalView(InputSignal* signal, QWidget* parent, int width, int height);
    ~DetSignalView() override;

    bool rebind(VObject* model) override;

    InputSignal* getSignal() const { return signal_; }
    VfyEditLineView* upperLimitLine() const { return upper_; }
    VfyEditLineView* lowerLimitLine() const { return lower_; }
    ChoiceBox* upperActionBox() const { return upperAction_; }
    ChoiceBox* lowerActionBox() const { return lowerAction_; }

    // The limit detector of a signal, none when it has none.
    static LimitDetector* detectorOf(InputSignal* signal);

private:
    ObjectRef<InputSignal> signal_;
    // Made for a signal with a limit detector: its limit cells are enabled.
    bool withDetector_ = false;
    TextBxView* name_ = nullptr;
    VfyEditLineView* upper_ = nullptr;
    ChoiceBox* upperAction_ = nullptr;
    VfyEditLineView* lower_ = nullptr;
    ChoiceBox* lowerAction_ = nullptr;
    TextBxView* unit_ = nullptr;
};
