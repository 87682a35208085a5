#pragma once
// NumberScrollBar: moves a Number within its span: the sub-range of a
// SubRangeNumber, else the Number's Range. The bar has kSteps positions across
// the span; an arrow moves one hundredth of it, a page one tenth (unless paging
// is disabled). Every move sets the Number; a refusal puts the bar back.

#include "platform/viewutil/VControl.h"

class Number;
class QScrollBar;

class NumberScrollBar : public VControl
{
    CV_CLASS(NumberScrollBar)
public:
    static constexpr int kSteps = 1000;

    NumberScrollBar();
    NumberScrollBar(Number* number, const VFrame& frame, QWidget* parent, int style = 0);
    ~NumberScrollBar() override;

    void setupNumber(Number* number);
    void disablePaging() { paging_ = false; }
    QScrollBar* scrollBar() const;
    // The span the bar covers now.
    void span(float& minimum, float& maximum) const;
    // Moves the bar to `position` (0 .. kSteps) as the operator would; 1 when taken.
    int moveTo(int position);

    void refresh() override;
    void placeChildren() override;

private:
    bool paging_ = true;
};
