#include "platform/viewutil/NumberChoiceBox.h"

CV_REGISTER(NumberChoiceBox, ChoiceBox)

NumberChoiceBox::NumberChoiceBox() = default;

NumberChoiceBox::NumberChoiceBox(OneOfList* choice, const VFrame& frame, QWidget* parent, int style)
    : ChoiceBox(choice, frame, parent, style)
{
}

NumberChoiceBox::~NumberChoiceBox() = default;
