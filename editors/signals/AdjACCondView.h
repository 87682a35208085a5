#pragma once
// AdjACCondView: the adjust view of an input on an AC conditioner card, a row of
// the "Adjust Input Signals" window: the zero lock, the zero offset (edit line,
// scroll bar, span), "Auto Zero", the live output and the sensor range. The top
// right of the view stays empty (the DC view has its shunt calibration there).

#include "editors/signals/CondAdjustControls.h"
#include "platform/viewutil/CtrlContainer.h"

class ACInput;

class AdjACCondView : public CtrlContainer
{
    CV_CLASS(AdjACCondView)
public:
    AdjACCondView();
    AdjACCondView(ACInput* input, QWidget* parent, int width, int height);
    ~AdjACCondView() override;

    // Shows another AC input in place (none only for a view made for none).
    bool rebind(VObject* model) override;

    int zeroChangedCB(Parameter& zero, MStatus* status) { return controls_.zeroChangedCB(zero, status); }

    const CondAdjustControls& controls() const { return controls_; }

private:
    CondAdjustControls controls_;
};
