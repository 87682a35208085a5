#pragma once
// UpdateRateView: the group of the "Performance Rate" window: the controller's
// maximum rate (shown), the update rate (typed), and a button that takes the
// maximum. Every control is bound to a rate parameter of the System, which checks
// the value, talks to the controller and locks itself while the stand is busy.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class StrTextBox;
class System;
class TextBxView;
class TextLine;
class TrigButton;

class UpdateRateView : public CtrlGroupBox
{
    CV_CLASS(UpdateRateView)
public:
    UpdateRateView();
    UpdateRateView(System* system, QWidget* parent, int width, int height);
    ~UpdateRateView() override;

    // Kept over File > Open: binds every control to the rates of `model`, a System;
    // a group made for none (no rate controls) takes none only, and anything else is
    // refused.
    bool rebind(VObject* model) override;

    TextBxView* maxRateBox() const { return maxBox_; }
    TextLine* rateLine() const { return rateLine_; }
    TrigButton* maxButton() const { return maxButton_; }

private:
    ObjectRef<System> system_;
    StrTextBox* maxCaption_ = nullptr;
    TextBxView* maxBox_ = nullptr;
    TextBxView* maxUnits_ = nullptr;
    StrTextBox* rateCaption_ = nullptr;
    TextLine* rateLine_ = nullptr;
    TextBxView* rateUnits_ = nullptr;
    TrigButton* maxButton_ = nullptr;
};
