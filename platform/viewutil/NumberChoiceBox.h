#pragma once
// NumberChoiceBox: a ChoiceBox over a choice whose items are numbers (ranges,
// rates); registered under its own name so windows and tests can tell it apart.
// An item that holds a Number with a governing unit shows that number in the unit,
// as the value boxes write it ("22480.9 lbf" for a 100 kN range shown in lbf); the
// others show their names. The texts follow a unit picked for the items' range; what
// the choice holds and selects (the items, their names) stays as it is.

#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ParmBinding.h"

class Range;

class NumberChoiceBox : public ChoiceBox
{
    CV_CLASS(NumberChoiceBox)
public:
    NumberChoiceBox();
    NumberChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int style = 0);
    ~NumberChoiceBox() override;

    void refresh() override;

protected:
    Text itemText(const OneOfList& choice, int index) const override;

private:
    // The range of the choice's numbers, whose unit the texts follow.
    Range* itemRange() const;
    ParmBinding unitSource_;
};
