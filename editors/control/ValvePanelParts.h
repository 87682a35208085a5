#pragma once
// The pieces the valve panels of the drive window are made of: a value row (caption,
// scroll bar, edit line and unit of one Number of the driver), the Setup button on the
// driver's trigger and a radio group over one of its two-state choices. The panels
// place them by fractions of the panel, and bind them to another driver in place.

#include "platform/parameters/ObjectRef.h"
#include "platform/winkit/VObject.h"

class ExclusiveListGrp;
class Number;
class NumberScrollBar;
class OneOfList;
class QWidget;
class StrTextBox;
class TrigButton;
class Trigger;
class VfyEditLineView;

namespace ValvePanelParts {

// Where a value row lies vertically: its caption and unit, its edit line and its
// scroll bar (fractions of the panel).
struct RowPlace
{
    double labelY, labelHeight;
    double editY, editHeight;
    double barY, barHeight;
};

// The two columns of a panel (their captions start at 0.02 and 0.52).
enum Column { Left = 0, Right = 1 };

struct ValueRow
{
    StrTextBox* caption = nullptr;
    NumberScrollBar* scrollBar = nullptr;
    VfyEditLineView* editLine = nullptr;
    StrTextBox* unit = nullptr; // none for a row without a unit
};

// A row of the 371 panels: the upper (0) or lower (1) row of a column.
RowPlace row371(int row);
// A row of the 375 panel: the first (0) to fourth (3) row of a column.
RowPlace row375(int row);

// The row's controls, made in the order caption, unit (unitId 0: none), edit line,
// scroll bar.
ValueRow makeValueRow(QWidget* panel, Number& number, int captionId, int unitId, Column column,
                      const RowPlace& place);
// The "Setup" button on the driver's trigger, labelled with the trigger's name.
TrigButton* makeSetupButton(QWidget* panel, Trigger& trigger, double y, double height);
// The row's controls bound to `number` in place of the one they show.
void rebindValueRow(const ValueRow& row, Number& number);
// The Setup button bound to `trigger` in place, its label the trigger's name.
void rebindSetupButton(TrigButton* button, Trigger& trigger);
// A titled radio group over the choice with its buttons made, at the frame given.
ExclusiveListGrp* makeRadioGroup(QWidget* panel, OneOfList& choice, int titleId, double x, double y,
                                 double width, double height);

// A panel showing `driver` (none: a panel made without one) bound in place to `model`:
// true when it can show it, a driver of the same class for a panel with a driver,
// nothing for a panel without. On a driver, `driver` becomes it and `bind` binds the
// panel's controls to it.
template <class Driver, class Bind> bool rebindDriver(ObjectRef<Driver>& driver, VObject* model, Bind bind)
{
    Driver* next = cvCast<Driver>(model);
    if (model ? !next : driver != nullptr)
        return false;
    if (!driver || !next)
        return driver == next;
    driver = next;
    bind(*driver);
    return true;
}

} // namespace ValvePanelParts
