#pragma once
// AdjustLimitsView: the "Limits" group of the input-signal adjust window: the upper
// and lower limit of the chosen signal's limit detector, each with an edit line,
// the signal's unit and a scroll bar, and the action each limit fires. The value
// controls are made for the first signal and rebound for every later one; without a
// signal the group is disabled. A signal without a limit detector shows the cells
// empty and disabled.

#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class InputSignal;
class NumberScrollBar;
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
    InputSignal* getSignal() const { return shownSignal_; }
    bool controlsBuilt() const { return controlsBuilt_; }

    struct Limit
    {
        TextBxView* unit = nullptr;
        VfyEditLineView* line = nullptr;
        NumberScrollBar* bar = nullptr;
        ChoiceBox* action = nullptr;
    };
    const Limit& upper() const { return upper_; }
    const Limit& lower() const { return lower_; }

private:
    InputSignal* shownSignal_ = nullptr;
    bool controlsBuilt_ = false;
    Limit upper_;
    Limit lower_;
};
