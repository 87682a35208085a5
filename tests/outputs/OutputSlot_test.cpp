// The output slot: the types it offers, the type change, the tests-running rule, the
// check after loading and its record.

#include "core/system/RepairNotice.h"
#include "outputs/AnalogBus.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"
#include "tests/outputs/OutputsFixture.h"

namespace {

using OutputSlotTest = OutputsTest;

// The names are returned in list order, so comparisons with the expected vectors check the order
// of the types as well.
std::vector<std::string> typeNames(SystemOutputSignal* holder)
{
    std::vector<std::string> names;
    for (int i = 0; i < holder->getTypeList().getCount(); ++i)
        names.push_back(holder->getTypeList().getItemNameAt(i).toUtf8());
    return names;
}

// "Programmable" has to stay last in both vectors: the tests-running case takes it off with
// pop_back.
const std::vector<std::string> kBusTypes = {"None", "Analog Bus", "Readout", "Programmable"};
const std::vector<std::string> kPlainTypes = {"None", "Readout", "Programmable"};

TEST_F(OutputSlotTest, OnlyTheFirstTwoOutputsOfferTheAnalogBus)
{
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(typeNames(slot(n)), n <= 2 ? kBusTypes : kPlainTypes);
        EXPECT_EQ(slot(n)->getTypeList().getSelectedName(), Text(u"None"));
    }
    // A known type name gives its kind; an unknown one falls back to KindNone.
    EXPECT_EQ(SystemOutputSignal::typeNumberOf(Text(u"Analog Bus")), OutputSignal::KindAnalogBus);
    EXPECT_EQ(SystemOutputSignal::typeNumberOf(Text(u"Nothing like it")), OutputSignal::KindNone);
}

// What a slot does when tests start depends on its current type. Slot 3 is programmable, so it
// keeps the full list but is locked; the others stay unlocked and lose the "Programmable" entry
// until the tests end.
TEST_F(OutputSlotTest, RunningTestsLockAProgrammableTypeAndWithholdProgrammableElsewhere)
{
    make<Programmable>(3, u"Programmable");
    make<Readout>(4, u"Readout");
    system->notifyTestsRunning(1);
    EXPECT_EQ(slot(3)->getTypeList().isLocked(), 1);
    EXPECT_EQ(typeNames(slot(3)), kPlainTypes);
    for (int n : {1, 2, 4, 5}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(slot(n)->getTypeList().isLocked(), 0);
        // For output 1 this leaves None, Analog Bus and Readout, for output 4 None and Readout.
        std::vector<std::string> expected = n <= 2 ? kBusTypes : kPlainTypes;
        expected.pop_back();
        EXPECT_EQ(typeNames(slot(n)), expected);
    }
    // Taking an entry out of the list must not move the selection of a slot that has another type.
    EXPECT_EQ(slot(4)->getTypeList().getSelectedName(), Text(u"Readout"));
    // A second start while running changes nothing.
    system->notifyTestsRunning(1);
    // Slot 5 has lost exactly one entry; a second removal would have taken "Readout" too or failed
    // to find its name.
    EXPECT_EQ(typeNames(slot(5)), (std::vector<std::string>{"None", "Readout"}));

    system->notifyTestsRunning(0);
    EXPECT_EQ(slot(3)->getTypeList().isLocked(), 0);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(typeNames(slot(n)), n <= 2 ? kBusTypes : kPlainTypes);
    }
    // "Programmable" is back once only, also after a second end.
    system->notifyTestsRunning(0);
    EXPECT_EQ(typeNames(slot(6)), kPlainTypes);
    EXPECT_EQ(slot(4)->getTypeList().getSelectedName(), Text(u"Readout"));
}

// A type change replaces the output object. The new one takes over number and name, the follower
// hears of it, and the controller calls come in a fixed order.
TEST_F(OutputSlotTest, ReadoutToProgrammableKeepsNumberAndNameAndCleansUpAfterTheNewDefinition)
{
    Readout* readout = make<Readout>(5, u"Readout");
    ASSERT_NE(readout, nullptr);
    ASSERT_EQ(readout->getNameParm().puts(Text(u"Chart")), 1);
    OutputSignal* replacedBy = nullptr;
    // It receives the slot's callback and stores the new output through the pointer, so the test
    // can compare it with what make returned.
    struct Follower
    {
        OutputSignal** seen;
        int replaced(OutputSignal* out)
        {
            *seen = out;
            return 1;
        }
    } follower{&replacedBy};
    slot(5)->conOutputReplacedCB(SystemOutputSignal::OutputReplacedCB(&follower, &Follower::replaced));

    // The mode changes only after the readout is made and renamed, so the journal holds the type
    // change alone.
    runMode(KRMObject::RealController);
    auto* programmable = make<Programmable>(5, u"Programmable");
    ASSERT_NE(programmable, nullptr);
    EXPECT_EQ(replacedBy, programmable);
    EXPECT_EQ(programmable->outputNumber, 5);
    EXPECT_EQ(programmable->getName(), Text(u"Chart"));
    // No label has been chosen for the new output yet, so it is not defined and does not enter the
    // valid list.
    EXPECT_EQ(programmable->isDefined(), 0);
    // The first four calls come from the base part of the new output, and type 2 from its kind.
    // The old readout's cleanup comes last and touches only scale, offset and mapping, so the
    // output keeps type 2 and the name "Chart".
    EXPECT_EQ(outputCalls(), (std::vector<std::string>{
                                 "CdSetOutputNameW(5, \"Chart\")", "CdSetOutputType(5, 0)",
                                 "CdSetOutputNameW(5, \"Chart\")", "CdSetOutputStateValid(5, 0)",
                                 "CdSetOutputType(5, 2)",
                                 // The old readout leaves the output at scale 0, offset 0, no source.
                                 "AioSetDAScale(5, 0, 0)", "AioMapOutputs(5, 0)"}));
    EXPECT_EQ(system->outputValidList->getCount(), 0);
    // The follower is a local object while the slot belongs to the fixture's system, so the
    // connection must end before the follower does.
    slot(5)->disconOutputReplacedCB(SystemOutputSignal::OutputReplacedCB(&follower, &Follower::replaced));
}

// Equal pointers show that no new output was built; the label survives and nothing is sent to the
// controller.
TEST_F(OutputSlotTest, ChoosingTheCurrentTypeAgainKeepsTheOutput)
{
    Programmable* programmable = make<Programmable>(4, u"Programmable");
    MStatus status;
    ASSERT_EQ(programmable->setLabel(Text(u"Programmable2"), &status), 1);
    runMode(KRMObject::RealController);
    EXPECT_EQ(make<Programmable>(4, u"Programmable"), programmable);
    EXPECT_EQ(programmable->label, Text(u"Programmable2"));
    EXPECT_TRUE(outputCalls().empty());
}

// A programmable output is written with a label and read back while the controller refuses the
// mapping. The read itself succeeds, and the output carries the error until the slot is asked for
// its status.
TEST_F(OutputSlotTest, AnOutputThatCannotReconnectAfterLoadingBecomesNone)
{
    Text name(u"Drive");
    SystemOutputSignal holder(system.get(), OutputSignal::KindProgrammable, 2, &name);
    auto* programmable = cvCast<Programmable>(holder.getOutput());
    MStatus status;
    ASSERT_EQ(programmable->setLabel(Text(u"Programmable1"), &status), 1);
    detach(programmable);
    const std::string bytes = writeWithSystem(*system, &holder);

    krm_test::injectStatus("AioMapOutputs", 1061, true);
    auto back = readWithSystem<SystemOutputSignal>(bytes, KRMObject::RealController);
    // The refusal covers the reading only, so the calls made during the later reset to None go
    // through.
    krm_test::clearInjections();
    ASSERT_NE(back.object, nullptr);
    OutputSignal* read = back->getOutput();
    ASSERT_NE(read, nullptr);
    MStatus error;
    // The output reports its own error 1163; the controller's 1061 shows up in the notice text
    // further down.
    EXPECT_EQ(read->getErrorStatus(&error), 0);
    EXPECT_EQ(error.getNumber(), 1163);

    // This call does the repair: the slot swaps the failed output for one of type None with the
    // same number and name, then reports success. The pointer taken above no longer belongs to the
    // slot's current output and is not used after this.
    EXPECT_EQ(back->getErrorStatus(&status), 1);
    EXPECT_TRUE(status.isOk());
    ASSERT_NE(back->getOutput(), nullptr);
    EXPECT_STREQ(back->getOutput()->iam()->name(), "OutputSignal");
    EXPECT_EQ(back->getOutput()->outputNumber, 2);
    EXPECT_EQ(back->getOutput()->getName(), Text(u"Drive"));
    EXPECT_EQ(back->getTypeList().getSelectedName(), Text(u"None"));
    // The operator learns which output was reset and why.
    const std::string notice = RepairNotice::take().toUtf8();
    EXPECT_NE(
        notice.find("Drive: the controller refused its settings (Error in connecting programmable output "
                    "signal (controller error 1061)); it was set to None."),
        std::string::npos)
        << notice;
}

// Writes the older slot record, which carried the type choice.
struct VersionOneSlot : SystemOutputSignal
{
    using SystemOutputSignal::SystemOutputSignal;
    // The order of the puts is the old format: version 1, the base part, the output, the type list
    // and the name. The type list is the part a reader has to take in before it reaches the name.
    void putTo(VArchiver& archiver) override
    {
        archiver.putLong(1);
        KRMSysObject::putTo(archiver);
        archiver.putObject(getOutput());
        archiver.putObject(&getTypeList());
        archiver.putObject(&name_);
    }
};

TEST_F(OutputSlotTest, OlderSlotRecordReadsAsTheCurrentOne)
{
    VersionOneSlot old(system.get(), OutputSignal::KindReadout, 1, nullptr);
    detach(old.getOutput());
    auto fromOld = readWithSystem<SystemOutputSignal>(writeWithSystem(*system, &old));
    ASSERT_NE(fromOld.object, nullptr);
    ASSERT_NE(fromOld->getOutput(), nullptr);
    EXPECT_STREQ(fromOld->getOutput()->iam()->name(), "Readout");
    // The slot was written with number 1, so the list has to include the analog bus after reading.
    EXPECT_EQ(typeNames(fromOld.object), kBusTypes);
    EXPECT_EQ(fromOld->getTypeList().getSelectedName(), Text(u"Readout"));
    EXPECT_TRUE(fromOld->getOutput()->isEqual(old.getOutput()));
    // The type change of a read slot works as on a new one.
    MStatus status;
    // The type is changed through the list, as an operator's choice would do it, which shows that
    // the list of a read slot is still tied to the slot.
    ASSERT_EQ(fromOld->getTypeList().setSelectedName(Text(u"None"), &status), 1);
    EXPECT_STREQ(fromOld->getOutput()->iam()->name(), "OutputSignal");
    // Slot 1 of the fixture was never changed, so it serves as the model of a None slot for output
    // 1.
    EXPECT_TRUE(fromOld->isEqual(slot(1)));
}

} // namespace
