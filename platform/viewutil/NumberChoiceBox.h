#pragma once
// NumberChoiceBox: a ChoiceBox over a choice whose items are numbers (ranges,
// rates); registered under its own name so windows and tests can tell it apart.

#include "platform/viewutil/ChoiceBox.h"

class NumberChoiceBox : public ChoiceBox
{
    CV_CLASS(NumberChoiceBox)
public:
    NumberChoiceBox();
    NumberChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int style = 0);
    ~NumberChoiceBox() override;
};
