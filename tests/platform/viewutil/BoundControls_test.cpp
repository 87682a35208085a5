/*
 * Drives controls bound to parameters the way an operator would, by committing text, choosing
 * items, pressing, scrolling and dragging, and checks both directions: a change to the parameter
 * shows in the control, and an edit reaches the parameter through its set callback. The fixture
 * joins a model whose callbacks can refuse, a container for the controls and a driver that answers
 * message boxes. An answer is queued before the action that raises the box, since the box opens
 * while that action runs. After a refusal the tests check two things, that the stored value stayed
 * and that the control went back to showing it. Later tests cover locks, keyboard focus, spans
 * offered around a value, and values shown in a unit other than the stored one.
 */
#include "platform/parameters/Dimension.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRangeNumber.h"
#include "platform/parameters/TextParm.h"
#include "platform/parameters/Trigger.h"
#include "platform/parameters/TwoState.h"
#include "platform/viewutil/CheckBoxView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/RangeButton.h"
#include "platform/viewutil/ReadOnlyTwin.h"
#include "platform/viewutil/SRangeSlider.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/TextEntry.h"
#include "platform/viewutil/WindowProbe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A model of the kind the windows edit: its set callbacks check and may refuse.
struct Model
{
    Model()
    {
        // The callbacks are registered with `this`, so a Model must stay at one address for as
        // long as its parameters can call them; the fixture holds it as a plain member and neither
        // copies nor moves it.
        name.mapSetTextCB(this, &Model::setName);
        gain.setup(1.0f, range);
        gain.mapSetCB(this, &Model::setGain);
        items.addItem(Text(u"Off"), nullptr);
        items.addItem(Text(u"Low"), nullptr);
        items.addItem(Text(u"High"), nullptr);
        mode.setList(&items);
        mode.setSelectCB(this, &Model::selectMode);
        enabled.setSelectCB(this, &Model::selectEnabled);
        reset.mapSetFireCB(this, &Model::fireReset);
    }
    // Returns 1 to accept and 0 to refuse. The proposed text is trimmed in place through the
    // reference, before the length check, so the accepted value is the trimmed one: "  Force  " is
    // stored as "Force", while "F" has one character and is refused. The status is optional, hence
    // the null check before it is written.
    int setName(Text& proposed, MStatus* status)
    {
        proposed.trim();
        if (proposed.length() < 2) {
            if (status)
                *status = 1026; // "Name too short"
            return 0;
        }
        return 1;
    }
    // The limit of 50 is tighter than the parameter's own range of 0 to 100, so the two refusals
    // can be told apart: 60 lies in the range and is turned down here, 500 lies outside both.
    // Exactly 50 is accepted.
    int setGain(float value, MStatus* status)
    {
        if (value > 50) {
            if (status)
                *status = 1065;
            return 0;
        }
        return 1;
    }
    // Matches the item by its name and not by its index, so renaming "High" in a test would switch
    // this refusal off.
    int selectMode(ListItem& item, MStatus* status)
    {
        if (item.getName() == Text(u"High") && refuseHigh) {
            if (status)
                *status = 1026;
            return 0;
        }
        return 1;
    }
    // The flag refuses a change in either direction, On or Off. The return value depends on the
    // flag alone; a null status merely leaves the reason unreported.
    int selectEnabled(ListItem&, MStatus* status)
    {
        if (refuseEnable && status)
            *status = 1026;
        return refuseEnable ? 0 : 1;
    }
    // The count goes up after the refusal check, so `resets` counts accepted firings and a test
    // can see that a refused press did nothing.
    int fireReset(Trigger&, MStatus* status)
    {
        if (refuseReset) {
            if (status)
                *status = 1026;
            return 0;
        }
        ++resets;
        return 1;
    }

    // Declaration order matters: members are destroyed in reverse, so `gain` goes before the
    // `range` it was set up with, and `mode` before the `items` it selects from.
    TextParm name{Text(u"Load")};
    Range range{0.0f, 100.0f};
    Number gain;
    GenList items;
    OneOfList mode;
    TwoState enabled{Text(u"Off"), Text(u"On")};
    Trigger reset;
    // A test sets one of these just before the action it wants refused; left alone, the callbacks
    // accept.
    bool refuseHigh = false;
    bool refuseEnable = false;
    bool refuseReset = false;
    int resets = 0;
};

// The base driver is fully built before `scope` receives a reference to it, and `scope` is
// destroyed before the base, so the scope never outlasts the driver it refers to.
struct ScriptedModals : ScriptedModalDriver
{
    ScriptedModals() : scope(*this)
    {
        // ADD_FAILURE is non-fatal: a problem the driver reports fails the test but lets it run on
        // to its remaining checks.
        setFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }
    ScopedModalDriver scope;
};

QString qs(const char16_t* s) { return QString::fromStdU16String(s); }

// Members are destroyed in reverse order: the container first, then the model, then the modal
// driver. Parameters declared inside a test body go earlier still, at the end of the body while
// the container stands, so controls bound to them have to cope with their parameter disappearing
// first.
class BoundControls : public ::testing::Test
{
protected:
    // The group is shown at once because a child widget counts as visible only when its parents
    // are, and the read-only twin test checks isVisible().
    BoundControls() : group(VFrame::fromSize(200, 100), nullptr) { group.show(); }
    // A row across the group, a tenth of its height, with `y` the top as a fraction. Rows in one
    // test must start at least 0.1 apart to stay clear of each other. Being fractions, the places
    // move along when the group is resized.
    VFrame at(double y) const { return VFrame::fractions(0.05, y, 0.9, 0.1); }

    ScriptedModals modals;
    Model model;
    CtrlContainer group;
};

} // namespace

TEST_F(BoundControls, EditLineFollowsValueLockAndWritesBackThroughTheModel)
{
    auto* line = new VfyEditLineView(&model.name, at(0.0), &group);
    EXPECT_EQ(line->lineEdit()->text(), qs(u"Load"));
    model.name.puts(Text(u"Stroke"));
    EXPECT_EQ(line->lineEdit()->text(), qs(u"Stroke")) << "follows the value";

    // Accepted, as the model rewrote it.
    line->lineEdit()->setText(qs(u"  Force  "));
    // commit() hands the text to setName(), which rewrites it. Both the parameter and the line
    // must then hold the rewritten text, not what was typed.
    EXPECT_EQ(line->commit(), 1);
    EXPECT_EQ(model.name.gets(), Text(u"Force"));
    EXPECT_EQ(line->lineEdit()->text(), qs(u"Force"));

    // Refused: the status is shown and the line shows the unchanged value.
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Name too short"));
    line->lineEdit()->setText(qs(u"F"));
    // One character is below the minimum of two, so setName() returns 0 with status 1026, whose
    // text is the message queued above.
    EXPECT_EQ(line->commit(), 0);
    EXPECT_EQ(model.name.gets(), Text(u"Force"));
    EXPECT_EQ(line->lineEdit()->text(), qs(u"Force"));

    model.name.lock(1);
    EXPECT_TRUE(line->lineEdit()->isReadOnly());
    model.name.lock(0);
    EXPECT_FALSE(line->lineEdit()->isReadOnly());

    // Rebound to another parameter, then that one is deleted: the line lets go.
    auto* other = new TextParm(Text(u"Other"));
    line->setupText(other);
    EXPECT_EQ(line->lineEdit()->text(), qs(u"Other"));
    delete other;
    EXPECT_EQ(line->getParameter(), nullptr);
    EXPECT_TRUE(line->lineEdit()->isReadOnly());
    // No answer is queued here: with no parameter bound, commit() returns 0 without asking the
    // operator anything.
    EXPECT_EQ(line->commit(), 0);
}

// Three refusals at different stages: "abc" is not a number at all, 60 is a number in the range
// that setGain() turns down, and 500 breaks the range. The value accepted first, 12.5, must
// survive all three, both in the parameter and in the line.
TEST_F(BoundControls, NumberEntryRefusesNonNumbersAndRangeViolations)
{
    auto* line = new VfyEditLineView(&model.gain, at(0.0), &group);
    EXPECT_EQ(line->lineEdit()->text(), qs(u"1"));
    line->lineEdit()->setText(qs(u"12.5"));
    EXPECT_EQ(line->commit(), 1);
    EXPECT_FLOAT_EQ(model.gain.getValue(), 12.5f);

    modals.answerMessage(MessageBoxResult::Ok, Text(u"Error a number was expected"));
    line->lineEdit()->setText(qs(u"abc"));
    EXPECT_EQ(line->commit(), 0);
    EXPECT_EQ(line->lineEdit()->text(), qs(u"12.5"));

    modals.answerMessage(MessageBoxResult::Ok); // refused by the model's handler
    line->lineEdit()->setText(qs(u"60"));
    EXPECT_EQ(line->commit(), 0);
    modals.answerMessage(MessageBoxResult::Ok); // outside the range
    line->lineEdit()->setText(qs(u"500"));
    EXPECT_EQ(line->commit(), 0);
    EXPECT_FLOAT_EQ(model.gain.getValue(), 12.5f);
    EXPECT_EQ(line->lineEdit()->text(), qs(u"12.5"));

    // The value box and the unit box follow the number.
    auto* value = new TextBxView(&model.gain, 0, at(0.2), &group);
    // The second argument picks the part of the number that is shown: 0 for its value, 1 for its
    // unit.
    auto* unit = new TextBxView(&model.gain, 1, at(0.4), &group);
    model.gain.setUnit(Text(u"mm"));
    model.gain.setValue(3.0f);
    EXPECT_EQ(value->getText(), Text(u"3"));
    EXPECT_EQ(unit->getText(), Text(u"mm"));
}

TEST_F(BoundControls, AValueBoxsTextCanBeSelectedWithTheMouseToCopyIt)
{
    model.gain.setValue(3.5f);
    auto* value = new TextBxView(&model.gain, 0, at(0.2), &group);
    value->show();
    auto* label = value->findChild<QLabel*>();
    // Fatal, because the lines below dereference the label.
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->text(), qs(u"3.5"));

    // The mouse comes over the box, then drags across its text.
    const QPointF inside(2, label->height() / 2.0);
    QEnterEvent enter(inside, label->mapToGlobal(inside), label->mapToGlobal(inside));
    QCoreApplication::sendEvent(label, &enter);
    // Sends one left-button event straight to the label. `buttons` is the set still held after the
    // event, which is why the release passes NoButton while the press and the move pass
    // LeftButton.
    auto mouse = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
        const QPointF at(x, label->height() / 2.0);
        QMouseEvent e(type, at, label->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &e);
    };
    // The drag runs from one pixel inside the left edge to two inside the right edge, so it passes
    // over the whole of "3.5" whatever the font's width.
    mouse(QEvent::MouseButtonPress, 1, Qt::LeftButton);
    mouse(QEvent::MouseMove, label->width() - 2, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, label->width() - 2, Qt::NoButton);
    EXPECT_EQ(label->selectedText(), qs(u"3.5"));
}

TEST_F(BoundControls, ChoiceBoxFollowsListSelectionAndLockAndRestoresARefusal)
{
    auto* box = new ChoiceBox(&model.mode, at(0.0), &group);
    auto* shown = new TextBxView(&model.mode, at(0.2), &group);
    QComboBox* combo = box->comboBox();
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(shown->getText(), Text(u"Off"));

    EXPECT_EQ(box->choose(1), 1);
    EXPECT_EQ(model.mode.getSelectedIndex(), 1);
    EXPECT_EQ(shown->getText(), Text(u"Low"));

    model.refuseHigh = true;
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Name too short"));
    combo->setCurrentIndex(2); // what the operator sees while choosing
    // The combo was moved to "High" beforehand, so finding it at index 1 afterwards shows that the
    // refusal put it back, and not that it had never moved.
    EXPECT_EQ(box->choose(2), 0);
    EXPECT_EQ(model.mode.getSelectedIndex(), 1);
    EXPECT_EQ(combo->currentIndex(), 1) << "the box shows the unchanged selection";

    // The list changes under it.
    model.items.addItem(Text(u"Extra"), nullptr);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), qs(u"Extra"));
    // Item 1 is the selected one, so its new name must reach both the combo's entry and the box
    // that shows the selection.
    model.items.renameItemAt(1, Text(u"Medium"));
    EXPECT_EQ(combo->itemText(1), qs(u"Medium"));
    EXPECT_EQ(shown->getText(), Text(u"Medium"));

    model.mode.lock(1);
    EXPECT_FALSE(combo->isEnabled());
    // A lock stops the choice quietly: the result is 0 and no message is queued for it.
    EXPECT_EQ(box->choose(0), 0);
    model.mode.lock(0);
    EXPECT_TRUE(combo->isEnabled());

    // A TwoState serves as a choice too.
    auto* twoState = new ChoiceBox(&model.enabled, at(0.4), &group);
    EXPECT_EQ(twoState->comboBox()->count(), 2);
    EXPECT_EQ(twoState->choose(1), 1);
    EXPECT_EQ(model.enabled.getState(), 1);
}

TEST_F(BoundControls, DeletedChoiceLeavesControlsEmptyAndSafe)
{
    // Allocated on the heap so it can be deleted while both controls are bound to it. The item
    // list belongs to the model and lives on, so the combo has to empty because its choice is
    // gone, not because the items are.
    auto* choice = new OneOfList;
    choice->setList(&model.items);
    auto* box = new ChoiceBox(choice, at(0.0), &group);
    auto* shown = new TextBxView(choice, at(0.2), &group);
    delete choice;
    EXPECT_EQ(box->getChoice(), nullptr);
    EXPECT_EQ(box->comboBox()->count(), 0);
    EXPECT_EQ(box->choose(0), 0);
    EXPECT_EQ(shown->getText(), Text(u"Off")) << "the last text stays";
}

// A choice of numbers (a sensor's ranges) shows each number in its governing unit and
// follows a unit picked for its source; an item that holds no number keeps its name,
// and a range deleted under the box leaves it showing the names, safely.
TEST_F(BoundControls, NumberChoiceBoxWritesItsNumbersInTheirUnit)
{
    const DimId force = Dimension::find(u"Force");
    auto* fullScale = new Range(-100.0f, 100.0f, force);
    auto* ranges = new Range(-1000.0f, 1000.0f, force);
    ranges->setUnitSource(fullScale);
    GenList items;
    // The unit reaches each number in two steps: the number takes it from `ranges`, and `ranges`
    // from its unit source `fullScale`. The names "big" and "half" differ from the number texts,
    // so the checks can tell which of the two an entry shows.
    for (float kN : {100.0f, 50.0f}) {
        auto* n = new Number(kN);
        n->setRange(ranges);
        n->setDifference(true);
        items.addItem(Text(kN == 100.0f ? u"big" : u"half"), n);
    }
    items.addItem(Text(u"no number"), nullptr);
    OneOfList choice;
    choice.setList(&items);
    auto* box = new NumberChoiceBox(&choice, at(0.0), &group);
    QComboBox* combo = box->comboBox();
    auto texts = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < combo->count(); ++i)
            out.push_back(combo->itemText(i).toStdString());
        return out;
    };
    fullScale->setDisplayUnit(force.findUnit(u"kN"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"100 kN", "50 kN", "no number"}));
    // Stored values stay in kN and the text alone is converted: one kN is about 224.809 lbf, so
    // 100 becomes 22480.9 and 50 becomes 11240.4.
    fullScale->setDisplayUnit(force.findUnit(u"lbf"));
    EXPECT_EQ(texts(), (std::vector<std::string>{"22480.9 lbf", "11240.4 lbf", "no number"}));
    EXPECT_EQ(box->choose(1), 1);
    EXPECT_EQ(choice.getSelectedName(), Text(u"half"));

    delete fullScale;
    EXPECT_EQ(texts(), (std::vector<std::string>{"100 kN", "50 kN", "no number"})) << "the unit set's kN";
    // With their range gone the numbers have no unit to be written in, so the entries go back to
    // the item names. The selection made before, index 1, has to survive this change of texts.
    delete ranges;
    EXPECT_EQ(texts(), (std::vector<std::string>{"big", "half", "no number"}));
    EXPECT_EQ(combo->currentIndex(), 1);
    for (int i = 0; i < 2; ++i)
        delete items.getItemAt(i);
}

TEST_F(BoundControls, CheckBoxAndTriggerButton)
{
    auto* check = new CheckBoxView(&model.enabled, Text(u"Enabled"), at(0.0), &group);
    EXPECT_FALSE(check->checkBox()->isChecked());
    check->click();
    EXPECT_EQ(model.enabled.getState(), 1);
    model.enabled.setState(0);
    EXPECT_FALSE(check->checkBox()->isChecked());

    model.refuseEnable = true;
    modals.answerMessage(MessageBoxResult::Ok);
    // The click would turn the state from 0 to 1; the callback refuses, so the check mark has to
    // be taken back along with it.
    check->click();
    EXPECT_EQ(model.enabled.getState(), 0);
    EXPECT_FALSE(check->checkBox()->isChecked()) << "a refused click leaves the box as the state is";

    auto* button = new TrigButton(&model.reset, Text(u"Reset"), at(0.2), &group);
    EXPECT_EQ(button->press(), 1);
    EXPECT_EQ(model.resets, 1);
    // `refuseReset` is still false at this point, so the lock alone must stop the press. The lock
    // is then released before the flag is set, which leaves the callback as the one reason for the
    // second refusal.
    model.reset.lock(1);
    EXPECT_FALSE(button->pushButton()->isEnabled());
    EXPECT_EQ(button->press(), 0);
    model.reset.lock(0);
    model.refuseReset = true;
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Name too short"));
    EXPECT_EQ(button->press(), 0);
    EXPECT_EQ(model.resets, 1);
}

TEST_F(BoundControls, ScrollBarMovesTheNumberWithinItsSubRange)
{
    SubRangeNumber number(Text(u"Gain"), 25.0f);
    Range range(0.0f, 100.0f);
    number.setRange(&range);
    number.getSubRange()->setRange(0.0f, 50.0f, DimId(), 0.0f);
    auto* bar = new NumberScrollBar(&number, at(0.0), &group);
    // The bar spans the sub-range, not the full range: 25 in 0 .. 50 sits halfway. Below, 10 in 0
    // .. 50 is a fifth of the way, and the same 10 in 0 .. 20 is halfway again.
    EXPECT_EQ(bar->scrollBar()->value(), NumberScrollBar::kSteps / 2);
    EXPECT_EQ(bar->moveTo(NumberScrollBar::kSteps), 1);
    EXPECT_FLOAT_EQ(number.getValue(), 50.0f);
    number.setValue(10.0f);
    EXPECT_EQ(bar->scrollBar()->value(), NumberScrollBar::kSteps / 5);
    // The sub-range changes: the same value sits elsewhere on the bar.
    number.getSubRange()->setRange(0.0f, 20.0f, DimId(), 0.0f);
    EXPECT_EQ(bar->scrollBar()->value(), NumberScrollBar::kSteps / 2);

    // A refused move puts the bar back.
    auto* refusing = new NumberScrollBar(&model.gain, at(0.2), &group);
    model.gain.setValue(40.0f);
    modals.answerMessage(MessageBoxResult::Ok);
    // Without a sub-range the bar covers the range 0 .. 100, so six tenths asks for 60 and 40 sits
    // at four tenths. Multiplying before dividing keeps integer division from dropping part of
    // kSteps first.
    refusing->scrollBar()->setValue(NumberScrollBar::kSteps * 6 / 10); // 60: refused by the model
    EXPECT_FLOAT_EQ(model.gain.getValue(), 40.0f);
    EXPECT_EQ(refusing->scrollBar()->value(), NumberScrollBar::kSteps * 4 / 10);
}

TEST_F(BoundControls, ReadOnlyTwinTakesTheEditorsPlace)
{
    auto* line = new VfyEditLineView(&model.name, at(0.3), &group);
    ReadOnlyTwin twin(line);
    ASSERT_NE(twin.twin(), nullptr);
    EXPECT_EQ(twin.twin()->geometry(), line->geometry());
    EXPECT_EQ(twin.twin()->getText(), Text(u"Load"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_FALSE(twin.twin()->isVisible());
    model.name.lock(1);
    // The twin is told to look at the lock again here; after that exactly one of the two widgets
    // is visible.
    twin.followLock();
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(twin.twin()->isVisible());
    // A lock keeps the operator from editing, but puts() from the program still changes the text,
    // and the twin must follow it.
    model.name.puts(Text(u"Torque"));
    EXPECT_EQ(twin.twin()->getText(), Text(u"Torque"));
    // Both keep one place when the group is resized.
    group.resize(500, 300);
    EXPECT_EQ(twin.twin()->geometry(), line->geometry());
}

namespace {
// Turns the offered spans into pairs so that whole lists can be compared and searched. The floats
// are compared exactly, so an expected bound must be the very same float value.
std::vector<std::pair<float, float>> spansOf(const RangeButton& button)
{
    std::vector<std::pair<float, float>> out;
    for (const RangeButton::Span& s : button.choices())
        out.emplace_back(s.minimum, s.maximum);
    return out;
}
using Spans = std::vector<std::pair<float, float>>;
} // namespace

TEST_F(BoundControls, RangeButtonOffersDecadesAroundTheValueAndEveryEarlierSpan)
{
    // A gain as the modes have them: a wide range, a fine starting sub-range.
    Range range(0.0f, 1.0e6f);
    SubRangeNumber gain(Text(u"D"), 0.0f);
    gain.setRange(&range);
    gain.getSubRange()->setRange(0.0f, 0.1f, DimId(), 0.0f);
    gain.setStartingSubRange(0.0f, 0.1f);
    auto* button = new RangeButton(&gain, at(0.0), &group);
    auto* bar = new NumberScrollBar(&gain, at(0.2), &group);
    auto* line = new TextLine(&gain, at(0.4), &group);
    EXPECT_EQ(button->shownText(), Text(u"0 .. 0.1"));
    button->showName(true);
    EXPECT_EQ(button->shownText(), Text(u"D: 0 .. 0.1")) << "the row's gain by name, then its span";

    // At 0 the decades go round the present span; none reaches into the full range.
    EXPECT_EQ(spansOf(*button), (Spans{{0.0f, 0.01f}, {0.0f, 0.1f}, {0.0f, 1.0f}}));
    // The last choice is the widest one, 0 .. 1. chooseSpan() changes the sub-range; the gain
    // itself is still 0.
    ASSERT_EQ(button->chooseSpan(button->choices().back()), 1);
    EXPECT_EQ(button->shownText(), Text(u"D: 0 .. 1"));
    // One step of the scroll bar moves the gain by a hundredth of the span, not by 100.
    bar->scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(gain.getValue(), 0.01f, 1e-6f);
    // The earlier, finer span can be had again (it is the starting one too).
    const Spans again = spansOf(*button);
    EXPECT_NE(std::find(again.begin(), again.end(), std::make_pair(0.0f, 0.1f)), again.end());
    ASSERT_EQ(button->chooseSpan({0.0f, 0.1f}), 1);
    EXPECT_FLOAT_EQ(gain.getSubRange()->getMaximum(), 0.1f);

    // Away from 0 the decades hold the value: 4 offers 0 .. 10 and 0 .. 100.
    ASSERT_TRUE(WindowProbe(&group).type(line, Text(u"4")));
    EXPECT_EQ(button->shownText(), Text(u"D: 0 .. 4")) << "a value typed beyond the span widens it";
    // The span was widened to end at the typed value, so 4 in 0 .. 4 puts the bar at its far end.
    EXPECT_EQ(bar->scrollBar()->value(), NumberScrollBar::kSteps);
    EXPECT_EQ(spansOf(*button), (Spans{{0.0f, 0.1f}, {0.0f, 4.0f}, {0.0f, 10.0f}, {0.0f, 100.0f}}));
    // The menu the press shows holds the same choices, the present one checked.
    button->choiceMenu()->popup(QPoint(0, 0));
    // popup() returns at once, so the test can go on to read the menu. The actions are read while
    // it is up and used after it is hidden, so they must outlive the hiding.
    const QList<QAction*> actions = button->choiceMenu()->actions();
    button->choiceMenu()->hide();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[1]->text(), QStringLiteral("0 .. 4"));
    EXPECT_TRUE(actions[1]->isChecked());
    actions[3]->trigger();
    EXPECT_FLOAT_EQ(gain.getSubRange()->getMaximum(), 100.0f);

    gain.lock(1);
    // The lock blocks the call itself as well as the button, so code that calls chooseSpan()
    // directly is refused too.
    EXPECT_EQ(button->chooseSpan({0.0f, 1.0f}), 0);
    EXPECT_FALSE(button->toolButton()->isEnabled());
    gain.lock(0);
}

TEST_F(BoundControls, TheWheelChangesAChoiceOrAScrollBarOnlyWithTheKeyboardFocus)
{
    auto* box = new ChoiceBox(&model.mode, at(0.0), &group);
    model.gain.setValue(10.0f);
    auto* bar = new NumberScrollBar(&model.gain, at(0.3), &group);
    auto* line = new VfyEditLineView(&model.name, at(0.6), &group);
    WindowProbe probe(&group);
    // Keyboard focus needs an active window, so without this the focus checks below could not
    // hold.
    ASSERT_TRUE(probe.activate());
    line->setFocus();
    ASSERT_EQ(probe.focused(), line->lineEdit());

    // Turned while passing over them (the focus elsewhere): nothing changes.
    probe.turnWheel(box, -1);
    probe.turnWheel(bar, -1);
    EXPECT_EQ(model.mode.getSelectedIndex(), 0);
    EXPECT_FLOAT_EQ(model.gain.getValue(), 10.0f);
    EXPECT_EQ(box->comboBox()->currentIndex(), 0);

    // The wheel gives no focus either; a click (or Tab) does, and then the wheel works.
    EXPECT_EQ(probe.focused(), line->lineEdit());
    EXPECT_TRUE(box->comboBox()->focusPolicy() & Qt::ClickFocus);
    // Qt::WheelFocus contains the bits of tab and click focus, so a plain bit test would be true
    // for a control that takes those two. Comparing with the whole mask asks about the wheel's own
    // bit.
    EXPECT_FALSE((box->comboBox()->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus);
    box->comboBox()->setFocus(Qt::MouseFocusReason);
    probe.turnWheel(box, -1);
    EXPECT_EQ(model.mode.getSelectedIndex(), 1);
    bar->scrollBar()->setFocus(Qt::MouseFocusReason);
    probe.turnWheel(bar, 1);
    // The check leaves the direction open: a turn has to move the value away from 10, whether up
    // or down.
    EXPECT_NE(model.gain.getValue(), 10.0f);
}

TEST_F(BoundControls, ALockedEntryLooksLockedAndTakesNoTyping)
{
    auto* line = new VfyEditLineView(&model.name, at(0.0), &group);
    auto* number = new TextLine(&model.gain, at(0.3), &group);
    auto* entry = new TextEntry(&model.name, at(0.6), &group);
    struct Case
    {
        const char* what;
        Parameter* parameter;
        QWidget* editor;
    } cases[] = {{"edit line", &model.name, line->lineEdit()},
                 {"number line", &model.gain, number->lineEdit()},
                 {"multi-line entry", &model.name, entry->editor()}};
    WindowProbe probe(&group);
    // Two of the cases share `model.name`, so each lock is undone before the next case, and the
    // first check in the loop confirms that the editor starts out enabled. The key goes straight
    // to the locked editor, and the texts are compared after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.editor->isEnabled());
        c.parameter->lock(1);
        EXPECT_FALSE(c.editor->isEnabled()) << "greyed as a locked control is";
        probe.pressKey(Qt::Key_X, Qt::NoModifier, c.editor);
        c.parameter->lock(0);
        EXPECT_TRUE(c.editor->isEnabled());
    }
    EXPECT_EQ(model.name.gets(), Text(u"Load"));
    EXPECT_EQ(line->lineEdit()->text(), qs(u"Load"));
}

TEST_F(BoundControls, RangeSliderDragsTheSubRangeInsideItsRange)
{
    Range range(0.0f, 100.0f);
    SubRange sub(&range);
    sub.setRange(20.0f, 40.0f, DimId(), 0.0f);
    auto* slider = new SRangeSlider(&sub, VFrame(0, 0, 200, 16, VFrame::Pixels), &group);
    int from = 0, to = 0;
    // The track is 200 pixels wide for a range of 100, two pixels a unit, so 20 .. 40 is drawn
    // from pixel 40 to pixel 80.
    slider->bandPixels(from, to);
    EXPECT_EQ(from, 40);
    EXPECT_EQ(to, 80);

    // The width of 20 is kept and the whole span slides back: 90 .. 110 becomes 80 .. 100, and is
    // not cut to 90 .. 100.
    EXPECT_EQ(slider->setSpan(90.0, 110.0), 1) << "moved past the end, it stays inside";
    EXPECT_FLOAT_EQ(sub.getMinimum(), 80.0f);
    EXPECT_FLOAT_EQ(sub.getMaximum(), 100.0f);

    // Dragging the band by 20 pixels moves it by a tenth of the range.
    sub.setRange(20.0f, 40.0f, DimId(), 0.0f);
    QWidget* track = slider->widget();
    // Sends the event at half the height of the 16-pixel track, so `x` alone decides what is hit.
    auto send = [&](QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, 8), track->mapToGlobal(QPointF(x, 8)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(track, &e);
    };
    send(QEvent::MouseButtonPress, 60);
    send(QEvent::MouseMove, 80);
    send(QEvent::MouseButtonRelease, 80);
    EXPECT_FLOAT_EQ(sub.getMinimum(), 30.0f);
    EXPECT_FLOAT_EQ(sub.getMaximum(), 50.0f);

    // The ends are taken a few pixels off them, also where the band fills the track and
    // its ends lie on the track's own edges; the cursor tells an end from the band. A
    // band too narrow for that keeps its middle for moving it.
    struct Case
    {
        // `press` is a pixel on the track and `drag` a distance in pixels, two to a unit. An end
        // moves by the distance dragged and does not jump to the pointer: pressing at 5 and
        // dragging 20 takes the low end from 0 to 10, not to 12.5. For the narrow band, pixels 40
        // to 48, a press at 44 is only 4 from either end and still moves the whole band, by 5.
        const char* what;
        float lo, hi;
        int press, drag;
        Qt::CursorShape cursor;
        float newLo, newHi;
    } cases[] = {
        {"low end of a full band", 0.0f, 100.0f, 5, 20, Qt::SizeHorCursor, 10.0f, 100.0f},
        {"high end of a full band", 0.0f, 100.0f, 195, -20, Qt::SizeHorCursor, 0.0f, 90.0f},
        {"just outside the low end", 20.0f, 40.0f, 35, -10, Qt::SizeHorCursor, 15.0f, 40.0f},
        {"the band's middle", 20.0f, 40.0f, 60, 10, Qt::OpenHandCursor, 25.0f, 45.0f},
        {"a narrow band's middle", 20.0f, 24.0f, 44, 10, Qt::OpenHandCursor, 25.0f, 29.0f},
        {"far from the band", 20.0f, 40.0f, 150, 10, Qt::ArrowCursor, 20.0f, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sub.setRange(c.lo, c.hi, DimId(), 0.0f);
        // Clears the shape left by the previous case, so the one checked next comes from this
        // case's own move.
        track->unsetCursor();
        send(QEvent::MouseMove, c.press);
        EXPECT_EQ(track->cursor().shape(), c.cursor);
        send(QEvent::MouseButtonPress, c.press);
        send(QEvent::MouseMove, c.press + c.drag);
        send(QEvent::MouseButtonRelease, c.press + c.drag);
        EXPECT_NEAR(sub.getMinimum(), c.newLo, 1e-4);
        EXPECT_NEAR(sub.getMaximum(), c.newHi, 1e-4);
    }

    sub.lock(1);
    EXPECT_EQ(slider->setSpan(0.0, 10.0), 0);
    EXPECT_FALSE(track->isEnabled());
}

// Every bound control shows a number in its governing unit and hands typed values to
// the set callback in storage units; a refusal quotes the display unit; a new unit
// re-displays without changing the stored value.
TEST_F(BoundControls, ControlsShowAndTakeValuesInTheGoverningUnit)
{
    const DimId force = Dimension::find(u"Force");
    Range fullScale(-100.0f, 100.0f, force); // kN, as stored
    fullScale.setDisplayUnit(force.findUnit(u"lbf"));
    Range limits(-100.0f, 100.0f, force);
    limits.setUnitSource(&fullScale);
    Number limit(50.0f);
    limit.setRange(&limits);
    std::vector<float> handed;
    struct Handler
    {
        std::vector<float>* seen;
        // The comma expression records the value and then returns 1, so this handler accepts
        // whatever reaches it, and the size of `handed` counts the calls.
        int set(float value, MStatus*) { return seen->push_back(value), 1; }
    } handler{&handed};
    limit.mapSetCB(&handler, &Handler::set);

    auto* line = new VfyEditLineView(&limit, at(0.0), &group);
    auto* value = new TextBxView(&limit, 0, at(0.2), &group);
    value->setNumberFormat(1);
    auto* unit = new TextBxView(&limit, 1, at(0.4), &group);
    const double lbfPerKN = 1000.0 / 4.4482216152605; // 224.809
    EXPECT_EQ(unit->getText(), Text(u"lbf"));
    EXPECT_NEAR(line->lineEdit()->text().toDouble(), 50.0 * lbfPerKN, 0.1);
    EXPECT_NEAR(std::stod(value->getText().toUtf8()), 50.0 * lbfPerKN, 0.01);

    ASSERT_TRUE(WindowProbe(&group).type(line, Text(u"4000")));
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_NEAR(handed.back(), 4000.0 / lbfPerKN, 1e-4) << "the handler sees kN";
    EXPECT_EQ(line->lineEdit()->text(), qs(u"4000"));
    EXPECT_EQ(value->getText(), Text(u"4000"));

    modals.answerMessage(MessageBoxResult::Ok, Text(u"The value 30000 lbf is outside its range, -22480.9 to 22480.9 lbf."));
    // 30000 lbf is about 133.4 kN, past the limit of 100 kN, which is the 22480.9 lbf quoted in
    // the message.
    line->lineEdit()->setText(qs(u"30000"));
    EXPECT_EQ(line->commit(), 0);
    EXPECT_EQ(handed.size(), 1u) << "a refused value reaches no handler";

    // Another unit on the source: every control shows the same stored value anew.
    const float stored = limit.getValue();
    fullScale.setDisplayUnit(force.findUnit(u"N"));
    // Compared exactly, since a change of unit must not send the value through a conversion and
    // back, which could shift its last digits. 4000 lbf is stored as about 17.79 kN and shows as
    // about 17793 N.
    EXPECT_EQ(limit.getValue(), stored);
    EXPECT_EQ(unit->getText(), Text(u"N"));
    EXPECT_NEAR(std::stod(value->getText().toUtf8()), stored * 1000.0, 0.01);
    EXPECT_NEAR(line->lineEdit()->text().toDouble(), stored * 1000.0, 0.1);
    EXPECT_EQ(handed.size(), 1u) << "a new unit sends nothing";
}

// A range button offers and takes spans in the number's unit.
TEST_F(BoundControls, RangeButtonSpansAreInTheGoverningUnit)
{
    const DimId length = Dimension::find(u"Length");
    Range range(-254.0f, 254.0f, length); // mm
    range.setDisplayUnit(length.findUnit(u"in"));
    SubRangeNumber level(Text(u"Level"), 0.0f);
    level.setRange(&range);
    level.getSubRange()->setRange(-25.4f, 25.4f, length, 0.0f);
    level.setValue(63.5f); // 2.5 in
    auto* button = new RangeButton(&level, at(0.0), &group);
    // The level of 2.5 in lies outside this span: setValue() leaves the sub-range as it is,
    // whereas a value typed into a line widens it. The bounds of 25.4 mm show as 1 because the
    // text is in inches.
    EXPECT_EQ(button->shownText(), Text(u"-1 .. 1"));
    const Spans spans = spansOf(*button);
    EXPECT_NE(std::find(spans.begin(), spans.end(), std::make_pair(-10.0f, 10.0f)), spans.end())
        << "decades of the inches shown";
    // The span goes in as inches, as the button offers it, and 10 times 25.4 gives the 254 mm that
    // the sub-range stores, which is also the end of the full range.
    ASSERT_EQ(button->chooseSpan({-10.0f, 10.0f}), 1);
    EXPECT_NEAR(level.getSubRange()->getMaximum(), 254.0f, 1e-3f) << "10 in stored as 254 mm";
}
