/*
 * Pairs a title with a drop-down and hands the choice it is given straight to the drop-down; the
 * bar itself keeps no pointer to the choice.
 */
#include "platform/viewutil/SelectorBar.h"

#include "platform/parameters/OneOfList.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(SelectorBar, CtrlContainer)

SelectorBar::SelectorBar() : SelectorBar(nullptr, Text(), VFrame(), nullptr) {}

SelectorBar::SelectorBar(OneOfList* choice, int titleId, const VFrame& frame, QWidget* parent)
    : SelectorBar(choice, Text::resource(titleId), frame, parent)
{
}

SelectorBar::SelectorBar(OneOfList* choice, const Text& title, const VFrame& frame, QWidget* parent)
    : CtrlContainer(frame, parent)
{
    title_ = new StrTextBox(title, VFrame::fractions(0.02, 0.1, 0.4, 0.8), this);
    box_ = new ChoiceBox(choice, VFrame::fractions(0.44, 0.1, 0.54, 0.8), this);
}

SelectorBar::~SelectorBar() = default;

void SelectorBar::setup(OneOfList* choice) { box_->setup(choice); }

bool SelectorBar::rebind(VObject* model)
{
    // A model of another type gives null here; the drop-down then keeps its present choice and the
    // caller is told false.
    auto* choice = cvCast<OneOfList>(model);
    if (!choice)
        return false;
    setup(choice);
    return true;
}
