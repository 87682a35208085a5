#pragma once
// RangeButton: a value-box style button over a SubRangeNumber that shows the
// span its scroll bar covers (the sub-range) and changes it: pressing offers the
// spans "Full", 1/2, 1/5, 1/10, 1/20, 1/50 and 1/100 of the number's range; the
// chosen span is centred on the number's value and kept inside the range.

#include "platform/viewutil/VControl.h"

class QMenu;
class QToolButton;
class SubRangeNumber;

class RangeButton : public VControl
{
    CV_CLASS(RangeButton)
public:
    RangeButton();
    RangeButton(SubRangeNumber* number, const VFrame& frame, QWidget* parent, int style = 0, int flag = 1);
    ~RangeButton() override;

    void setupNumber(SubRangeNumber* number);
    // The spans offered, as fractions of the range.
    static const std::vector<double>& spans();
    // Sets the sub-range to `fraction` of the range around the value; 1 when taken.
    int chooseSpan(double fraction);
    QToolButton* toolButton() const;
    Text shownText() const;

    void refresh() override;

private:
    QMenu* menu_;
};
