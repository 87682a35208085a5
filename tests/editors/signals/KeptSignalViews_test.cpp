// The groups of the signal editors kept over File > Open: a group made for an object
// of one configuration (A) and bound to the object standing in its place in another
// (B) shows B's values, sends the operator's edits to B and not to A, follows B's
// System, and holds nothing of A (A is then deleted under the group); bound to an
// object of another kind it refuses and stays as it was.

#include "editors/signals/CalcVarDefView.h"
#include "editors/signals/InChanCalcDefView.h"
#include "editors/signals/InChanCondDefView.h"
#include "editors/signals/InChanExtDefView.h"
#include "editors/signals/InChanTypeView.h"
#include "editors/signals/OutChanTypeView.h"
#include "editors/signals/OutSignalAnalogBusView.h"
#include "editors/signals/OutSignalProgView.h"
#include "editors/signals/OutSignalReadoutView.h"
#include "outputs/AnalogBus.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SystemCalculatedConstant.h"
#include "tests/editors/signals/SignalWindowsFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <tuple>

using namespace sigwin;

namespace {

// Sets up one configuration, writes it out and reads it back as a second, then moves live editor
// groups from an object of the first to its counterpart in the second. The path is much the same
// in each test: give the two counterparts different values, make a group on the first, try refused
// rebinds, do the accepted one, destroy the first configuration, then type or pick and look at the
// second. The refusals must come before the accepted rebind, because they check that the group
// still stands on its first object. Two tests run a table of families and rebuild both
// configurations for every row.
const Text kReadout = Text::resource(4001);
const Text kProgrammable = Text::resource(4002);
const Text kAnalogBus = Text::resource(4003);

// Where the test's objects stand in both configurations.
struct Places
{
    // Input numbers count from 1, so 0 means not found. SetUp fills these in and stops if either
    // hardware slot is missing.
    int dc = 0;
    int external = 0;
    int calculated = 0;
    // Output slots also count from 1: outputOf turns slot 3 into list item 2.
    static constexpr int kReadoutSlot = 3;
    static constexpr int kProgrammableSlot = 4;
    static constexpr int kAnalogBusSlot = 1;
};

// Takes a number counted from 1 and reads a list counted from 0, so number 1 is item 0. Calculated
// inputs are reached through the same list, behind the hardware inputs.
SystemInputSignal* slotOf(System& s, int number)
{
    return cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(number - 1));
}
// Goes through the slot on every call, so the caller gets the signal the slot holds now. Gives
// null when there is no such slot.
InputSignal* inputOf(System& s, int number)
{
    SystemInputSignal* slot = slotOf(s, number);
    return slot ? slot->getHeldSignal() : nullptr;
}
OutputSignal* outputOf(System& s, int number)
{
    auto* slot = cvCast<SystemOutputSignal>(s.outputHardwareList->getItemAt(number - 1));
    return slot ? slot->getOutput() : nullptr;
}
// Both configurations use the first constant in the list, so the two results are counterparts.
SystemCalculatedConstant* constantSlotOf(System& s)
{
    return cvCast<SystemCalculatedConstant>(s.constantHardwareList->getItemAt(0));
}

// The System reports a test state, as its events do.
void setTestsRunning(System& s, long running)
{
    // The field is set before the notification, so that a listener reading it while it handles the
    // event finds the new value.
    s.testsRunning = running;
    s.notifyTestsRunning(running);
}

class KeptSignalViewsTest : public SignalWindowsTest
{
protected:
    // Builds A completely before copying it, so that B has the same kinds of object in the same
    // places. The table tests call this again themselves, so whatever it sets must be replaced and
    // not added to.
    void SetUp() override
    {
        // The base class goes first: the slot searches below already need its System.
        SignalWindowsTest::SetUp();
        at.dc = firstSlotOffering(kDC);
        at.external = firstSlotOffering(kExternal);
        // Calculated inputs follow the hardware ones in the list. With 8 hardware inputs, say, the
        // first calculated one has number 9 and is list item 8.
        at.calculated = system->numHardwareInputs + 1;
        ASSERT_GT(at.dc, 0);
        ASSERT_GT(at.external, 0);
        for (auto [number, type, name] : {std::tuple{at.dc, kDC, u"Load"}, std::tuple{at.external, kExternal, u"Temperature"},
                                          std::tuple{at.calculated, kCalculation, u"Stress"}}) {
            // The type is chosen before the name is written, so the name goes to the signal the
            // slot holds after that choice.
            ASSERT_EQ(slot(number)->getTypeList().setSelectedName(type), 1) << type.toUtf8();
            ASSERT_EQ(input(number)->getNameParm().puts(Text(name)), 1);
        }
        // The conditioned input takes the first sensor offered, as the assignment dialog
        // gives it: a defined input, which a readout can show.
        MStatus status;
        ASSERT_EQ(input(at.dc)->dimensionList.setSelectedName(Text(u"Force"), &status), 1);
        auto* load = cvCast<SensorInputSignal>(input(at.dc));
        // Item 1 is the one taken below, so the list needs at least two entries.
        ASSERT_TRUE(load && load->getSensorList() && load->getSensorList()->getCount() > 1);
        ListItem sensor(load->getSensorList()->getList()->getItemNameAt(1), nullptr);
        ASSERT_EQ(load->selectSensor(&sensor, &status), 1) << status.displayText().toUtf8();
        for (auto [number, kind] : {std::pair{Places::kReadoutSlot, kReadout},
                                    std::pair{Places::kProgrammableSlot, kProgrammable},
                                    std::pair{Places::kAnalogBusSlot, kAnalogBus}}) {
            auto* slot = cvCast<SystemOutputSignal>(system->outputHardwareList->getItemAt(number - 1));
            ASSERT_EQ(slot->getTypeList().setSelectedName(kind), 1) << kind.toUtf8();
        }
        auto* readout = cvCast<Readout>(outputOf(*system, Places::kReadoutSlot));
        ASSERT_NE(readout, nullptr);
        // The readout can be given its signal only now, after the input has its sensor.
        ASSERT_EQ(readout->signalChoice.setSelectedObject(input(at.dc), &status), 1) << status.displayText().toUtf8();
        // The copy is taken last so that it includes every choice made above. From here on the two
        // configurations are separate, and a test has to change one of them to tell them apart.
        other = writtenAndRead(*system);
        ASSERT_NE(other, nullptr);
        parent = std::make_unique<QWidget>();
    }
    // The groups under the parent go first, while B, to which they are bound, still exists; then
    // B, then what the base class holds. After a table test this runs a second time, and resetting
    // an empty pointer does nothing.
    void TearDown() override
    {
        parent.reset();
        other.reset();
        SignalWindowsTest::TearDown();
    }
    // The configuration the group was made for goes, the group stays.
    void releaseFirst()
    {
        // The editors were made on the System, so they go before it.
        edit.reset();
        adjust.reset();
        display.reset();
        outputs.reset();
        system.reset();
        // Runs what was queued during the destruction now, with A gone, so that it does not come
        // up in the middle of a later check.
        QCoreApplication::processEvents();
    }

    Places at;
    // Declared before the parent: members are destroyed in reverse order, so the groups would
    // still go before B if TearDown had not run.
    std::unique_ptr<System> other;
    std::unique_ptr<QWidget> parent;
};

} // namespace

// The groups whose value is typed into a line: a calculated input's maximum, a
// constant's value, a readout's offset.
TEST_F(KeptSignalViewsTest, ALineGroupShowsAndEditsTheObjectItIsBoundTo)
{
    // One row of the table. The callbacks hide the concrete types, so the loop can ask for the
    // same thing in A and in B: the object, one it must refuse, the group, its edit line and the
    // number behind that line.
    struct Family
    {
        const char* name;
        std::function<VObject*(System&)> model;
        std::function<VObject*(System&)> otherKind;
        std::function<QWidget*(VObject*, QWidget*)> make;
        std::function<VfyEditLineView*(QWidget*)> line;
        std::function<Number*(VObject*)> number;
    };
    // Taken from the SetUp that gtest ran before this body and captured by value. The rounds below
    // set up again, so this relies on them finding the same slots.
    const Places p = at;
    // The refused objects are close relatives of the right ones: a conditioned input for the
    // calculated one, a programmable output for the readout. A check for the common base class
    // alone would let these two through.
    const Family families[] = {
        {"calculation",
         [p](System& s) -> VObject* { return inputOf(s, p.calculated); },
         [p](System& s) -> VObject* { return inputOf(s, p.dc); },
         [](VObject* m, QWidget* w) { return cvCast<InputSignal>(m)->makeView(w, InputSignal::ViewDefinition); },
         [](QWidget* v) -> VfyEditLineView* { return dynamic_cast<InChanCalcDefView*>(v)->maximumLine(); },
         [](VObject* m) { return &cvCast<CalculatedInput>(m)->maximumNumber; }},
        {"constant",
         [](System& s) -> VObject* { return constantSlotOf(s); },
         [p](System& s) -> VObject* { return slotOf(s, p.dc); },
         [](VObject* m, QWidget* w) { return new CalcVarDefView(cvCast<SystemCalculatedConstant>(m), w, 240, 100); },
         [](QWidget* v) -> VfyEditLineView* { return dynamic_cast<CalcVarDefView*>(v)->valueLine(); },
         [](VObject* m) { return &cvCast<SystemCalculatedConstant>(m)->getConstant()->valueNumber; }},
        {"readout",
         [](System& s) -> VObject* { return outputOf(s, Places::kReadoutSlot); },
         [](System& s) -> VObject* { return outputOf(s, Places::kProgrammableSlot); },
         [](VObject* m, QWidget* w) { return cvCast<OutputSignal>(m)->makeView(w, 0); },
         [](QWidget* v) -> VfyEditLineView* { return dynamic_cast<OutSignalReadoutView*>(v)->offsetLine(); },
         [](VObject* m) { return &cvCast<Readout>(m)->offset; }},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        // Every round needs new configurations, because the one before destroyed its own. A failed
        // ASSERT inside SetUp leaves SetUp alone, and this macro carries the failure on to end the
        // test.
        ASSERT_NO_FATAL_FAILURE(SetUp());
        VObject* a = f.model(*system);
        VObject* b = f.model(*other);
        ASSERT_TRUE(a && b && a != b);
        // A QPointer turns null if the widget is destroyed elsewhere, so the delete at the end of
        // the round cannot hit it twice.
        QPointer<QWidget> view = f.make(a, parent.get());
        ASSERT_NE(view, nullptr);
        VfyEditLineView* line = f.line(view);
        MStatus status;
        // Different values show which object the line reads: 3 while it is bound to A, although B
        // already holds 7, and 7 after the rebind.
        ASSERT_EQ(f.number(b)->setValue(7.0f, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(f.number(a)->setValue(3.0f, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(line->lineEdit()->text(), QStringLiteral("3"));

        // Another kind of object is refused: the group still shows A.
        auto* group = dynamic_cast<VWindow*>(view.data());
        EXPECT_FALSE(group->rebind(f.otherKind(*other)));
        EXPECT_FALSE(group->rebind(nullptr));
        EXPECT_EQ(line->getParameter(), f.number(a));

        ASSERT_TRUE(group->rebind(b));
        EXPECT_EQ(f.line(view), line) << "the same line, bound again";
        EXPECT_EQ(line->lineEdit()->text(), QStringLiteral("7"));
        releaseFirst();
        // With A gone, both directions are tried on B: the typed 2.5 must arrive in its number,
        // and the 9 set in the number must appear in the line.
        ASSERT_TRUE(WindowProbe(parent.get()).type(line, Text(u"2.5")));
        EXPECT_FLOAT_EQ(static_cast<float>(f.number(b)->getDisplayValue()), 2.5f);
        ASSERT_EQ(f.number(b)->setValue(9.0f, &status), 1);
        EXPECT_EQ(line->lineEdit()->text(), QStringLiteral("9"));
        // Bound to B again (a refused file gives the windows back): as it was.
        ASSERT_TRUE(group->rebind(b));
        EXPECT_EQ(line->lineEdit()->text(), QStringLiteral("9"));
        delete view;
        TearDown();
    }
}

// The sensor groups of a conditioned and an external input: the sensor shown, and the
// buttons locked by the tests of the input's own System.
TEST_F(KeptSignalViewsTest, ASensorGroupShowsTheSensorAndFollowsTheSystemOfItsInput)
{
    struct Family
    {
        const char* name;
        // Pointers to members, read from the current places after each SetUp, so no numbers are
        // copied out beforehand.
        int Places::*place;
        int Places::*otherPlace;
    };
    const Family families[] = {{"conditioned", &Places::dc, &Places::external},
                               {"external", &Places::external, &Places::dc}};
    for (const Family& f : families) {
        SCOPED_TRACE(f.name);
        ASSERT_NO_FATAL_FAILURE(SetUp());
        auto* a = cvCast<SensorInputSignal>(inputOf(*system, at.*f.place));
        auto* b = cvCast<SensorInputSignal>(inputOf(*other, at.*f.place));
        ASSERT_TRUE(a && b);
        // The groups of both families must pass this cast, which lets one loop test them through
        // the conditioned group's interface.
        auto* view = dynamic_cast<InChanCondDefView*>(a->makeView(parent.get(), InputSignal::ViewDefinition));
        ASSERT_NE(view, nullptr);
        // B was copied from A and would show the same sensor name. A name that exists in B alone
        // proves where the text comes from after the rebind.
        ASSERT_EQ(b->sensorNameParm.puts(Text(u"Spare cell")), 1);

        // The two sensor kinds refuse each other as well: the conditioned group is offered an
        // external input, and the external group a conditioned one. The calculated input is
        // refused by both.
        EXPECT_FALSE(view->rebind(inputOf(*other, at.*f.otherPlace)));
        EXPECT_FALSE(view->rebind(inputOf(*other, at.calculated)));
        EXPECT_EQ(view->getModel(), a);

        ASSERT_TRUE(view->rebind(b));
        EXPECT_EQ(view->getModel(), b);
        // The control is looked up by the address of B's parameter, so finding one already shows
        // that the rebind reached the control inside the group.
        auto* sensor = dynamic_cast<TextBxView*>(WindowProbe(parent.get()).byParameter(&b->sensorNameParm));
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->getText(), Text(u"Spare cell"));
        // A's tests lock nothing; B's lock the buttons.
        setTestsRunning(*system, 1);
        EXPECT_TRUE(view->assignButton()->isEnabled());
        releaseFirst();
        setTestsRunning(*other, 1);
        EXPECT_FALSE(view->assignButton()->isEnabled());
        // A group that is also an InChanExtDefView has a second button, which has to lock together
        // with the first.
        if (auto* ext = cvCast<InChanExtDefView>(view)) {
            EXPECT_FALSE(ext->temporaryButton()->isEnabled());
        }
        // The end of the tests must be followed too, or the buttons would stay locked.
        setTestsRunning(*other, 0);
        EXPECT_TRUE(view->assignButton()->isEnabled());
        delete view;
        TearDown();
    }
}

// The two outputs get different labels, so the text in the box tells which one is shown:
// Programmable2 until the accepted rebind, Programmable3 after it. The pick of Programmable5 comes
// when A is gone and has to reach B. The group is not deleted here; it goes with the parent in
// TearDown, before B.
TEST_F(KeptSignalViewsTest, AProgrammableGroupOffersTheLabelsOfItsOutputAndSetsItsLabel)
{
    auto* a = cvCast<Programmable>(outputOf(*system, Places::kProgrammableSlot));
    auto* b = cvCast<Programmable>(outputOf(*other, Places::kProgrammableSlot));
    ASSERT_TRUE(a && b);
    MStatus status;
    ASSERT_EQ(a->setLabel(Text(u"Programmable2"), &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(b->setLabel(Text(u"Programmable3"), &status), 1) << status.displayText().toUtf8();
    auto* view = dynamic_cast<OutSignalProgView*>(a->makeView(parent.get(), 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->labelBox()->comboBox()->currentText(), QStringLiteral("Programmable2"));
    EXPECT_FALSE(view->rebind(outputOf(*other, Places::kReadoutSlot)));
    EXPECT_EQ(view->labelBox()->comboBox()->currentText(), QStringLiteral("Programmable2"));

    ASSERT_TRUE(view->rebind(b));
    EXPECT_EQ(view->labelBox()->comboBox()->currentText(), QStringLiteral("Programmable3"));
    releaseFirst();
    ASSERT_TRUE(WindowProbe(parent.get()).pick(view->labelBox(), Text(u"Programmable5")));
    EXPECT_EQ(b->label, Text(u"Programmable5"));
    setTestsRunning(*other, 1);
    EXPECT_FALSE(view->labelBox()->comboBox()->isEnabled()) << "locked by B's tests";
}

TEST_F(KeptSignalViewsTest, AnAnalogBusGroupShowsAndSetsTheDeviceOfItsOutput)
{
    auto* a = cvCast<AnalogBus>(outputOf(*system, Places::kAnalogBusSlot));
    auto* b = cvCast<AnalogBus>(outputOf(*other, Places::kAnalogBusSlot));
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->getDeviceList() && b->getDeviceList());
    // Entries 0 and 1 are both used, so one device is not enough.
    ASSERT_GT(b->getDeviceList()->getCount(), 1);
    ASSERT_EQ(a->getDeviceList()->getSelectedIndex(), 0) << "disconnected";
    MStatus status;
    // A stays on entry 0 and B moves to entry 1, so the box text shows which list it reads after
    // the rebind.
    ASSERT_EQ(b->getDeviceList()->setSelectedIndex(1, &status), 1) << status.displayText().toUtf8();
    const QString device = QString::fromStdU16String(b->getDeviceList()->getItemNameAt(1).str());
    const QString next = QString::fromStdU16String(b->getDeviceList()->getItemNameAt(0).str());
    auto* view = dynamic_cast<OutSignalAnalogBusView*>(a->makeView(parent.get(), 0));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->rebind(outputOf(*other, Places::kReadoutSlot)));
    EXPECT_EQ(view->deviceBox()->getParameter(), a->getDeviceList());

    ASSERT_TRUE(view->rebind(b));
    EXPECT_EQ(view->deviceBox()->comboBox()->currentText(), device);
    const int aDevice = a->getDeviceList()->getSelectedIndex();
    // The pick is made while A still exists, so that A's own selection can be read afterwards.
    ASSERT_TRUE(WindowProbe(parent.get()).pick(view->deviceBox(), Text(next.toStdU16String())));
    EXPECT_EQ(b->getDeviceList()->getSelectedIndex(), 0);
    EXPECT_EQ(a->getDeviceList()->getSelectedIndex(), aDevice);
    releaseFirst();
    EXPECT_EQ(view->deviceBox()->comboBox()->currentText(), next);
}

// The groups a manager makes itself (selector bar, type groups) bind to the manager of
// the other configuration: its choice, the slot it names and that slot's object.
TEST_F(KeptSignalViewsTest, TheEditorsOwnGroupsFollowTheNewEditor)
{
    makeManagers();
    outputs = std::make_unique<OutputSignalEdit>(system.get(), nullptr, &font);
    auto otherEdit = std::make_unique<SignalEdit>(other.get(), nullptr, &font);
    auto otherOutputs = std::make_unique<OutputSignalEdit>(other.get(), nullptr, &font);
    MStatus status;
    // The choice counts from 0 and the slot numbers from 1. The new editor is moved to the
    // external input, and the name Oven sets that input apart from A's Temperature.
    ASSERT_EQ(otherEdit->signalChoice().setSelectedIndex(at.external - 1, &status), 1);
    ASSERT_EQ(inputOf(*other, at.external)->getNameParm().puts(Text(u"Oven")), 1);

    auto* bar = new SelectorBar(&edit->signalChoice(), 3401, VFrame::fromSize(250, 24), parent.get());
    auto* inputs = new InChanTypeView(edit.get(), parent.get(), 250, 93);
    auto* outputsGroup = new OutChanTypeView(outputs.get(), parent.get(), 230, 44);
    // The bar is bound to a choice and the type groups to a whole editor, so the bar refuses an
    // editor, and each type group refuses the editor of the other direction.
    EXPECT_FALSE(bar->rebind(otherEdit.get()));
    EXPECT_FALSE(inputs->rebind(otherOutputs.get()));
    EXPECT_FALSE(outputsGroup->rebind(otherEdit.get()));

    ASSERT_TRUE(bar->rebind(&otherEdit->signalChoice()));
    ASSERT_TRUE(inputs->rebind(otherEdit.get()));
    ASSERT_TRUE(outputsGroup->rebind(otherOutputs.get()));
    releaseFirst();
    EXPECT_EQ(bar->choiceBox()->comboBox()->currentIndex(), at.external - 1);
    EXPECT_EQ(inputs->nameLine()->lineEdit()->text(), QStringLiteral("Oven"));
    ASSERT_TRUE(WindowProbe(parent.get()).type(inputs->nameLine(), Text(u"Kiln")));
    EXPECT_EQ(inputOf(*other, at.external)->getName(), Text(u"Kiln"));
    // Nothing was chosen in the new output editor, so the group is expected on its first slot,
    // list item 0.
    EXPECT_EQ(outputsGroup->typeBox()->getParameter(),
              &cvCast<SystemOutputSignal>(other->outputHardwareList->getItemAt(0))->getTypeList());
    // The bar picks in the new editor's choice: the type group follows its slot.
    ASSERT_TRUE(WindowProbe(parent.get()).pick(bar->choiceBox(), other->inputHardwareList->getItemNameAt(at.dc - 1)));
    EXPECT_EQ(otherEdit->getCurrentSlot(), slotOf(*other, at.dc));
    // B's tests make the name read-only.
    setTestsRunning(*other, 1);
    // The running state has to be set before this call, which brings the name field into line with
    // it.
    inputs->updateEditState();
    EXPECT_TRUE(inputs->nameTwin().isReadOnly());
    // The groups go before the editors they are bound to, and the editors before B. The editors
    // are locals and would be gone at the end of the body, while the parent deletes its children
    // only later, in TearDown.
    delete bar;
    delete inputs;
    delete outputsGroup;
    otherOutputs.reset();
    otherEdit.reset();
}
