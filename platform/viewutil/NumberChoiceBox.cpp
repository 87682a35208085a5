/*
 * Writes the numeric items of a choice in their governing unit and keeps those texts in step with
 * it. refresh() binds unitSource_ to the range found among the items, and the binding calls
 * refresh() again when it reports; itemText() then formats each item.
 */
#include "platform/viewutil/NumberChoiceBox.h"

#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"

#include <cmath>

CV_REGISTER(NumberChoiceBox, ChoiceBox)

NumberChoiceBox::NumberChoiceBox() : NumberChoiceBox(nullptr, VFrame(), nullptr) {}

NumberChoiceBox::NumberChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int style)
    : ChoiceBox(choice, frame, parent, style), unitSource_([this] { refresh(); })
{
    // Virtual calls made by the ChoiceBox constructor cannot reach this class's overrides, so the
    // range is bound and the texts are built here.
    refresh();
}

NumberChoiceBox::~NumberChoiceBox()
{
    // The binding's callback captures this, so it is released before the members go.
    unitSource_.release();
}

// The first Number with a live range decides for the whole list.
Range* NumberChoiceBox::itemRange() const
{
    const OneOfList* c = getChoice();
    for (int i = 0; c && i < c->getCount(); ++i)
        if (const auto* n = cvCast<Number>(c->getItemAt(i)))
            if (Range* r = n->getRange(); r && !r->isDeleting())
                return r;
    return nullptr;
}

void NumberChoiceBox::refresh()
{
    // Binding another range shows the texts again through its first report.
    if (Range* range = itemRange(); range != unitSource_.get()) {
        unitSource_.bind(range);
        return;
    }
    ChoiceBox::refresh();
}

Text NumberChoiceBox::itemText(const OneOfList& choice, int index) const
{
    const auto* n = cvCast<Number>(choice.getItemAt(index));
    if (!n || !n->getRange() || n->getRange()->isDeleting() || n->getUnitId().isNone())
        return ChoiceBox::itemText(choice, index);
    // Converted without the float's rounding, so that the six digits shown are the
    // value's own (50 kN is 11240.4 lbf).
    const Range* range = n->getRange();
    const double shown = Range::convert(n->getShownValue(), range->storageUnit(), n->getUnitId(), n->isDifference());
    // A value that does not convert to a finite number falls back to the base text.
    if (!std::isfinite(shown))
        return ChoiceBox::itemText(choice, index);
    return Text(Text::number(shown).str() + u" " + n->getUnit().str());
}
