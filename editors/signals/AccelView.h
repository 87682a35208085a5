#pragma once
// AccelView: the "Acceleration Compensation" group of a DC-conditioned input on a channel of the
// acceleration-compensation card: the compensation gain and, behind
// "Polarity >>", its polarity. The input sends both to the card.

#include "editors/signals/AccelCompControls.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class AccelCompDCInput;

class AccelView : public CtrlGroupBox
{
    CV_CLASS(AccelView)
public:
    AccelView();
    AccelView(AccelCompDCInput* input, QWidget* parent, int width, int height);
    ~AccelView() override;

    // Shows another compensated input in place (none only for a view made for none).
    bool rebind(VObject* model) override;

    // The "Polarity >>" button: shows the polarity list; nothing hides it again.
    int showPolarityCB() { return controls_.showPolarity(); }
    const AccelCompControls& controls() const { return controls_; }

private:
    ObjectRef<AccelCompDCInput> input_;
    AccelCompControls controls_;
};
