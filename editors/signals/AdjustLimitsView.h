#pragma once
// AdjustLimitsView: the "Limits" group of the input-signal adjust window: the upper
// and lower limit of the chosen signal's limit detector (edit line, scroll bar and
// unit each) and the action each limit fires. The same group is bound to another
// signal when the window's choice changes; with no signal it is disabled.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class InputSignal;
class NumberScrollBar;
class StrTextBox;
class TextBxView;
class VfyEditLineView;

class AdjustLimitsView : public CtrlGroupBox
{
    CV_CLASS(AdjustLimitsView)
public:
    AdjustLimitsView();
    AdjustLimitsView(InputSignal* signal, QWidget* parent, int width, int height);
    ~AdjustLimitsView() override;

    void setSignal(InputSignal* signal);
    // Shows another signal (or none) in place, as setSignal does.
    bool rebind(VObject* model) override;
    InputSignal* shownSignal() const { return shownSignal_; }
    int areControlsBuilt() const { return controlsBuilt_; }
    VfyEditLineView* upperLine() const { return upperLine_; }
    VfyEditLineView* lowerLine() const { return lowerLine_; }
    ChoiceBox* upperAction() const { return upperAction_; }
    ChoiceBox* lowerAction() const { return lowerAction_; }

private:
    ObjectRef<InputSignal> shownSignal_;
    int controlsBuilt_ = 0;
    StrTextBox* upperLabel_ = nullptr;
    StrTextBox* lowerLabel_ = nullptr;
    StrTextBox* upperActionLabel_ = nullptr;
    StrTextBox* lowerActionLabel_ = nullptr;
    TextBxView* upperUnit_ = nullptr;
    TextBxView* lowerUnit_ = nullptr;
    VfyEditLineView* upperLine_ = nullptr;
    NumberScrollBar* upperBar_ = nullptr;
    ChoiceBox* upperAction_ = nullptr;
    VfyEditLineView* lowerLine_ = nullptr;
    NumberScrollBar* lowerBar_ = nullptr;
    ChoiceBox* lowerAction_ = nullptr;
};
