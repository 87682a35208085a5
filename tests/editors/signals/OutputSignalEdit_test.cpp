/*
 * Drives the output signal editor through its window and checks which rows it shows, what they are
 * bound to and what reaches the outputs. A test first sets the kinds in the output slots, then
 * opens the editor, then types or picks in its controls and reads the result back from the slots.
 * Rows 0 and 1 stay while the window is open; row 2 depends on the kind of the current output. One
 * fixture starts with the real controller object, so that its test can count the calls made to the
 * controller.
 */
#include "SignalWindowsFixture.h"

#include "core/objects/ControllerRefusal.h"
#include "editors/signals/OutChanTypeView.h"
#include "editors/signals/OutSignalAnalogBusView.h"
#include "editors/signals/OutSignalProgView.h"
#include "editors/signals/OutSignalReadoutView.h"
#include "outputs/AnalogBus.h"
#include "outputs/OutputSignal.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QLineEdit>

using namespace sigwin;

namespace {

const Text kOutNone = Text::resource(4000);
const Text kReadout = Text::resource(4001);
const Text kProgrammable = Text::resource(4002);
const Text kAnalogBus = Text::resource(4003);

class OutputEditTest : public SignalWindowsTest
{
protected:
    // Numbers count from 1 and list items from 0, so output 1 is item 0.
    SystemOutputSignal* outSlot(int number) const
    {
        return cvCast<SystemOutputSignal>(system->outputHardwareList->getItemAt(number - 1));
    }
    // Looked up anew on each call, because a change of kind puts another output into the slot and
    // a pointer kept from before would no longer be the right one.
    OutputSignal* output(int number) const { return outSlot(number)->getOutput(); }
    void setKind(int number, const Text& kind)
    {
        // A failed ASSERT here ends this helper and not the test that called it.
        ASSERT_EQ(outSlot(number)->getTypeList().setSelectedName(kind), 1) << kind.toUtf8();
    }
    // Shows the first output as it stands at this moment, so a test sets the kinds it needs before
    // calling this. The type view is there only once the window has been shown.
    void open()
    {
        outputs = std::make_unique<OutputSignalEdit>(system.get(), nullptr, &font);
        ASSERT_EQ(outputs->showWindow(), 1);
        ASSERT_NE(outputs->typeView(), nullptr);
    }
    OrderedView* window() const { return windowOf(*outputs); }
    // The row count is checked before the control is asked for, so a window with two rows gives
    // null, as does a third row of another type.
    template <class V> V* row2() const
    {
        return window()->getNumRows() > 2 ? cvCast<V>(window()->controlAt(2, 0)) : nullptr;
    }
    // Keeps the order of the list, so a test can compare the whole offer, order included.
    static std::vector<std::string> offered(OneOfList& choice)
    {
        std::vector<std::string> out;
        for (int i = 0; i < choice.getCount(); ++i)
            out.push_back(choice.getItemNameAt(i).toUtf8());
        return out;
    }
};

class OutputEditRealTest : public OutputEditTest
{
protected:
    // Calls start itself in place of the base SetUp, to choose the controller the System is built
    // on.
    void SetUp() override { start(KRMObject::RealController); }
};

} // namespace

TEST_F(OutputEditTest, TheKindChoiceSwapsTheThirdRowAndBindsTheNewOutput)
{
    setKind(1, kReadout);
    open();
    EXPECT_EQ(outputs->getWindow()->title(), Text::resource(4400));
    EXPECT_EQ(outputs->getCurrentSlot(), outSlot(1));
    OutChanTypeView* type = outputs->typeView();
    ASSERT_NE(row2<OutSignalReadoutView>(), nullptr);

    struct Step
    {
        Text kind;
        int rows;
    };
    // Goes through the kind without a third row in between, so that the row has to disappear and
    // come back: 3 rows, then 2, then 3.
    const Step steps[] = {{kProgrammable, 3}, {kOutNone, 2}, {kReadout, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.kind.toUtf8());
        // The box takes a position and not a name, so the name is looked up in the slot's list
        // first.
        ASSERT_EQ(type->typeBox()->choose(outSlot(1)->getTypeList().getList()->getIndexOfName(s.kind)), 1);
        EXPECT_EQ(window()->getNumRows(), s.rows);
        EXPECT_EQ(outputs->typeView(), type) << "rows 0 and 1 stay";
        // Searches for the name parameter of the output now in the slot. Finding the same line
        // again shows that it was bound to the new output.
        EXPECT_EQ(WindowProbe(type).byParameter(&output(1)->getNameParm()), type->nameLine());
    }
    EXPECT_NE(row2<OutSignalReadoutView>(), nullptr);

    // Renaming after the kind change renames the new output.
    WindowProbe probe(type);
    ASSERT_TRUE(probe.type(type->nameLine(), Text(u"Chart")));
    EXPECT_EQ(output(1)->getName(), Text(u"Chart"));
    // An empty name, or one another output has, is refused and the name stays.
    const Text other = output(2)->getName();
    for (const Text& refused : {Text(u" "), other}) {
        // The answer is queued before the typing, since the message comes up during it. No step
        // left over afterwards proves that the message was really shown.
        modals->answerMessage(MessageBoxResult::Ok);
        probe.type(type->nameLine(), refused);
        EXPECT_EQ(modals->pendingSteps(), 0u) << refused.toUtf8();
        EXPECT_EQ(output(1)->getName(), Text(u"Chart"));
    }

    // The gain row reads value, unit, " / V".
    auto* readout = row2<OutSignalReadoutView>();
    auto* r = cvCast<Readout>(output(1));
    ASSERT_TRUE(readout && r);
    EXPECT_EQ(readout->gainLine()->lineEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(readout->gainUnit()->getText(), r->scale.getUnit());
    EXPECT_EQ(readout->perVolt()->getText(), Text::resource(4436));
    EXPECT_LT(readout->gainLine()->x(), readout->gainUnit()->x());
    EXPECT_LT(readout->gainUnit()->x(), readout->perVolt()->x());

    // Another output moves the window; the first slot reports to it no more.
    ASSERT_EQ(outputs->outputChoice().setSelectedObject(outSlot(2)), 1);
    EXPECT_EQ(outputs->getCurrentSlot(), outSlot(2));
    // Slot 1 changes while the window stands on output 2; the name line must stay on output 2.
    setKind(1, kProgrammable);
    EXPECT_EQ(WindowProbe(type).byParameter(&output(2)->getNameParm()), type->nameLine());

    // Close and reopen: every row built again, on the same output.
    outputs->closeWindow();
    // Lets the work queued by the closing finish before the window is built again. The type view
    // held from before is not used from here on; it is fetched again.
    QCoreApplication::processEvents();
    ASSERT_EQ(outputs->showWindow(), 1);
    EXPECT_EQ(outputs->getCurrentSlot(), outSlot(2));
    ASSERT_NE(outputs->typeView(), nullptr);
    EXPECT_EQ(WindowProbe(outputs->typeView()).byParameter(&output(2)->getNameParm()),
              outputs->typeView()->nameLine());
    expectLooksRight(*outputs, "outputs");
}

TEST_F(OutputEditTest, TestsRunningMakeTheNameReadOnlyAndLockTheLabel)
{
    setKind(1, kProgrammable);
    open();
    auto* prog = row2<OutSignalProgView>();
    ASSERT_NE(prog, nullptr);
    OutChanTypeView* type = outputs->typeView();
    // Runs on and then off, so unlocking is checked as well as locking. While tests run, the
    // read-only twin stands in for the edit line, which is hidden; isVisibleTo asks about the line
    // within its group, whether or not the window itself is on screen.
    for (long running : {1L, 0L}) {
        SCOPED_TRACE(running);
        setSystemStates(running, 0);
        EXPECT_EQ(type->nameTwin().isReadOnly(), running != 0);
        EXPECT_EQ(type->nameLine()->isVisibleTo(type), running == 0);
        EXPECT_EQ(prog->labelChoice().isLocked(), running != 0);
        EXPECT_TRUE(type->typeBox()->isVisibleTo(type));
    }
    // Hydraulics alone change nothing here.
    setSystemStates(0, 1);
    EXPECT_FALSE(type->nameTwin().isReadOnly());
    EXPECT_FALSE(prog->labelChoice().isLocked());
}

TEST_F(OutputEditRealTest, AProgrammableOutputTakesTheFirstFreeLabelAndThenTheOperatorsPick)
{
    setKind(2, kProgrammable);
    auto* held = cvCast<Programmable>(output(2));
    ASSERT_NE(held, nullptr);
    MStatus status;
    // Output 2 takes the first label before output 1 is shown, so the offer for output 1 has to
    // start at Programmable2.
    ASSERT_EQ(held->setLabel(Programmable::labelOf(1), &status), 1) << status.displayText().toUtf8();
    setKind(1, kProgrammable);
    // Cleared after the preparations, so the counts below cover the opening of the window alone.
    krm_test::clearJournal();

    open();
    auto* prog = row2<OutSignalProgView>();
    ASSERT_NE(prog, nullptr);
    const std::vector<std::string> free{"Programmable2", "Programmable3", "Programmable4", "Programmable5",
                                        "Programmable6"};
    EXPECT_EQ(offered(prog->labelChoice()), free);
    // Shown without a label, the output takes the first free one and is connected to it.
    EXPECT_EQ(prog->labelChoice().getSelectedName(), Text(u"Programmable2"));
    EXPECT_EQ(cvCast<Programmable>(output(1))->label, Text(u"Programmable2"));
    EXPECT_EQ(callCount("CdSetOutputPrgmLabelW"), 1u);
    EXPECT_EQ(krm_test::property("OutputSource", {int32_t(1)}), (CallArgs{int32_t(MciGetChanNum(6, 2))}));

    // A pick connects the output and sends its label once.
    krm_test::clearJournal();
    // Position 1 in an offer that starts with Programmable2 is Programmable3. The output's own
    // label remains in its offer.
    ASSERT_EQ(prog->labelBox()->choose(1), 1);
    EXPECT_EQ(callCount("CdSetOutputPrgmLabelW"), 1u);
    EXPECT_EQ(cvCast<Programmable>(output(1))->label, Text(u"Programmable3"));

    // A pick the controller refuses leaves the choice on the output's label.
    krm_test::injectStatus("AioMapOutputs", 9);
    // The message must carry the text for the injected status 9, and the answer has to be queued
    // before the pick. Position 3 would have been Programmable5; the pick returns 0, and both the
    // choice and the output stay on Programmable3.
    modals->answerMessage(MessageBoxResult::Ok, ControllerRefusal::status(1163, 9).displayText());
    EXPECT_EQ(prog->labelBox()->choose(3), 0);
    EXPECT_EQ(modals->pendingSteps(), 0u);
    EXPECT_EQ(prog->labelChoice().getSelectedName(), Text(u"Programmable3"));
    EXPECT_EQ(cvCast<Programmable>(output(1))->label, Text(u"Programmable3"));

    // Reopening shows the label chosen and sends nothing.
    krm_test::clearJournal();
    outputs->closeWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(outputs->showWindow(), 1);
    ASSERT_NE(row2<OutSignalProgView>(), nullptr);
    EXPECT_EQ(row2<OutSignalProgView>()->labelChoice().getSelectedName(), Text(u"Programmable3"));
    EXPECT_EQ(callCount("CdSetOutputPrgmLabelW"), 0u);
}

TEST_F(OutputEditTest, AnAnalogBusNeverOffersTheOtherBussDevice)
{
    // Both inputs are defined before the buses are made, to give the device lists something to
    // offer.
    make(1, kAC, u"Stroke", u"Length");
    make(2, kDC, u"Load", u"Force");
    setKind(1, kAnalogBus);
    setKind(2, kAnalogBus);
    auto* other = cvCast<AnalogBus>(output(2));
    ASSERT_NE(other, nullptr);
    OneOfList* devices = other->getDeviceList();
    // Entry 2 is taken for the second bus, so three entries are needed.
    ASSERT_GE(devices->getCount(), 3);
    const Text taken = devices->getItemNameAt(2);
    MStatus status;
    // The device is taken before the window opens on the first bus, whose offer must then leave it
    // out.
    ASSERT_EQ(devices->setSelectedIndex(2, &status), 1) << status.displayText().toUtf8();

    open();
    auto* bus = row2<OutSignalAnalogBusView>();
    ASSERT_NE(bus, nullptr);
    const std::vector<std::string> names = offered(*bus->deviceBox()->getChoice());
    EXPECT_EQ(std::count(names.begin(), names.end(), taken.toUtf8()), 0) << taken.toUtf8();
    // Disconnect is not a device that one bus can take from the other, so it stays in the offer,
    // exactly once.
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("Disconnect")), 1);
    expectLooksRight(*outputs, "outputs analog bus");
}
