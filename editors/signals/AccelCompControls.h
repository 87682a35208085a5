#pragma once
// AccelCompControls: the controls of the "Acceleration Compensation" group, shared
// by the views of the compensated DC and external inputs: the gain (edit line and
// scroll bar) and the polarity list, hidden until "Polarity >>" is pressed and
// then shown for the rest of the view's life.

#include <functional>

class AccelCompSettings;
class CtrlGroupBox;
class ExclusiveListGrp;
class NumberScrollBar;
class StrTextBox;
class VButton;
class VfyEditLineView;

class AccelCompControls
{
public:
    // Makes the controls in `view`; the button calls `view`'s handler through `onPolarity`.
    template <class View> void build(View* view, AccelCompSettings* accel)
    {
        buildControls(view, accel);
        setHandler([view] { view->showPolarityCB(); });
    }
    int showPolarity();
    // The controls shown for `accel` in place, the polarity list hidden again as in
    // a new group.
    void rebind(AccelCompSettings* accel);

    StrTextBox* gainLabel = nullptr;
    VfyEditLineView* gainLine = nullptr;
    NumberScrollBar* gainBar = nullptr;
    VButton* polarityButton = nullptr;
    ExclusiveListGrp* polarityList = nullptr;

private:
    void buildControls(CtrlGroupBox* view, AccelCompSettings* accel);
    void setHandler(std::function<void()> handler);
};
