/*
 * Builds the controls the valve panels share and points existing value rows and Setup buttons at
 * another driver's parameters. A panel gets a RowPlace from row371 or row375, passes it to
 * makeValueRow with a column, and can hand the returned ValueRow to rebindValueRow later to swap
 * the Number behind it.
 */
#include "editors/control/ValvePanelParts.h"

#include "platform/parameters/Number.h"
#include "platform/parameters/Trigger.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VfyEditLineView.h"

namespace ValvePanelParts {

namespace {
// Column offsets: caption, unit, edit line and scroll bar of the left column; the
// right column lies 0.50 further.
constexpr double kCaptionX = 0.02, kCaptionWidth = 0.245;
constexpr double kUnitX = 0.43, kUnitWidth = 0.06;
constexpr double kEditX = 0.27, kEditWidth = 0.15;
constexpr double kBarX = 0.02, kBarWidth = 0.46;
constexpr double kColumnStep = 0.50;
constexpr int kSetupText = 8017;
} // namespace

// Any row other than 0 gets the lower place.
RowPlace row371(int row)
{
    const double y = row == 0 ? 0.15 : 0.49;
    return {y, 0.14, y - 0.02, 0.18, row == 0 ? 0.322727 : 0.656061, 0.121212};
}

// Rows lie 0.20 apart: row 3 has its caption at 0.70, its edit line at 0.68 and its scroll bar
// from 0.80 to 0.8625.
RowPlace row375(int row)
{
    const double y = 0.10 + 0.20 * row;
    return {y, 0.09, y - 0.02, 0.11, y + 0.10, 0.0625};
}

ValueRow makeValueRow(QWidget* panel, Number& number, int captionId, int unitId, Column column,
                      const RowPlace& place)
{
    // The column shifts only the x offsets: a right-hand unit runs from 0.43 + 0.50 = 0.93 to
    // 0.99.
    const double dx = column == Right ? kColumnStep : 0.0;
    ValueRow r;
    r.caption = new StrTextBox(
        captionId, VFrame::fractions(kCaptionX + dx, place.labelY, kCaptionWidth, place.labelHeight), panel);
    // With unitId 0, r.unit stays null, so users of the row must allow for that.
    if (unitId)
        r.unit = new StrTextBox(
            unitId, VFrame::fractions(kUnitX + dx, place.labelY, kUnitWidth, place.labelHeight), panel);
    r.editLine = new VfyEditLineView(
        &number, VFrame::fractions(kEditX + dx, place.editY, kEditWidth, place.editHeight), panel);
    r.scrollBar = new NumberScrollBar(
        &number, VFrame::fractions(kBarX + dx, place.barY, kBarWidth, place.barHeight), panel);
    return r;
}

void rebindValueRow(const ValueRow& row, Number& number)
{
    // Caption and unit are not bound to the Number and keep their texts, so the new Number must
    // suit the same unit.
    row.editLine->setupNumber(&number);
    row.scrollBar->setupNumber(&number);
}

namespace {
Text setupLabel(Trigger& trigger)
{
    // A trigger without a name gets the stock text, so the button is not left blank.
    return trigger.getParmName().isEmpty() ? Text::resource(kSetupText) : trigger.getParmName();
}
} // namespace

TrigButton* makeSetupButton(QWidget* panel, Trigger& trigger, double y, double height)
{
    return new TrigButton(&trigger, setupLabel(trigger), VFrame::fractions(0.75, y, 0.20, height), panel);
}

void rebindSetupButton(TrigButton* button, Trigger& trigger)
{
    button->setup(&trigger);
    const Text name = setupLabel(trigger);
    if (button->getButtonText() != name)
        button->setButtonText(name);
}

ExclusiveListGrp* makeRadioGroup(QWidget* panel, OneOfList& choice, int titleId, double x, double y,
                                 double width, double height)
{
    // The group is returned without a show() call; the setup containers make that call themselves.
    auto* group = new ExclusiveListGrp(&choice, titleId, VFrame::fractions(x, y, width, height), panel);
    // The buttons fill the area below the title, on one line.
    group->createListButtons(0.05, 0.0, 0.95, 1.0, 1);
    return group;
}

} // namespace ValvePanelParts
