#pragma once
// SelectorBar: the titled bar at the top of a selector window: the title on the
// left and a drop-down over the window's choice on the right.

#include "platform/viewutil/CtrlContainer.h"

class ChoiceBox;
class OneOfList;
class StrTextBox;

class SelectorBar : public CtrlContainer
{
    CV_CLASS(SelectorBar)
public:
    SelectorBar();
    SelectorBar(OneOfList* choice, int titleId, const VFrame& frame, QWidget* parent);
    SelectorBar(OneOfList* choice, const Text& title, const VFrame& frame, QWidget* parent);
    ~SelectorBar() override;

    void setup(OneOfList* choice);
    // Kept over File > Open: the drop-down follows `model`, a choice (of the window's
    // new manager); anything else is refused.
    bool rebind(VObject* model) override;
    ChoiceBox* choiceBox() const { return box_; }
    StrTextBox* titleBox() const { return title_; }

private:
    StrTextBox* title_ = nullptr;
    ChoiceBox* box_ = nullptr;
};
