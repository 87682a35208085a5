#pragma once
// AccelExtView: the "Acceleration Compensation" group of an external input on a channel of the
// acceleration-compensation card: the compensation gain and, behind
// "Polarity >>", its polarity. The input sends both to the card.

#include "editors/signals/AccelCompControls.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class AccelCompExtInput;

class AccelExtView : public CtrlGroupBox
{
    CV_CLASS(AccelExtView)
public:
    AccelExtView();
    AccelExtView(AccelCompExtInput* input, QWidget* parent, int width, int height);
    ~AccelExtView() override;

    // Shows another compensated input in place (none only for a view made for none).
    bool rebind(VObject* model) override;

    // The "Polarity >>" button: shows the polarity list; nothing hides it again.
    int showPolarityCB() { return controls_.showPolarity(); }
    const AccelCompControls& controls() const { return controls_; }

private:
    ObjectRef<AccelCompExtInput> input_;
    AccelCompControls controls_;
};
