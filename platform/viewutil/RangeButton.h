#pragma once
// RangeButton: a value-box style button over a SubRangeNumber. Its face shows the
// span its scroll bar covers (the sub-range), named by the number where the row has
// no other name: "P: 0.1 .. 10".
// Pressing offers sub-ranges to choose from: the present one, the number's starting
// one, and spans from the range's start up to the decades around the value (each
// holding the value). So no choice makes a scroll-bar step move the number by orders
// of magnitude, and every sub-range it had before can be chosen again.

#include "platform/viewutil/VControl.h"

#include <vector>

class QMenu;
class QToolButton;
class SubRangeNumber;

class RangeButton : public VControl
{
    CV_CLASS(RangeButton)
public:
    struct Span
    {
        float minimum;
        float maximum;
    };

    RangeButton();
    RangeButton(SubRangeNumber* number, const VFrame& frame, QWidget* parent, int style = 0, int flag = 1);
    ~RangeButton() override;

    void setupNumber(SubRangeNumber* number);
    // The sub-ranges offered now, narrowest first, in the number's unit.
    std::vector<Span> choices() const;
    // Sets the sub-range to `span` (in the number's unit) as the operator's choice would; 1 when taken.
    int chooseSpan(const Span& span);
    QToolButton* toolButton() const;
    Text shownText() const;
    // The menu of choices as the button's press shows it.
    QMenu* choiceMenu() const { return menu_; }
    // The face names the number before its span (rows without a caption of their own).
    void showName(bool on);

    void refresh() override;

private:
    void fillMenu();
    QMenu* menu_;
    bool showName_ = false;
};
