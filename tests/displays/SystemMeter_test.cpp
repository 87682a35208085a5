// Meter slots: the slots a new configuration makes, replacing the held meter on a
// type change (followers first, then the old meter goes), the fallback to None after
// a failed allocation on reading, and meters of every kind saved and read back.

#include "core/objects/MeterVTGenList.h"
#include "core/system/RepairNotice.h"
#include "displays/PeakValleyMeter.h"
#include "displays/RMaxMinMeter.h"
#include "displays/SpanMeanMeter.h"
#include "displays/SystemMeter.h"
#include "displays/TimedMeter.h"
#include "signals/Signal.h"
#include "tests/displays/MeterFixture.h"

namespace {

// Records what each replacement hands over and whether the old meter still existed.
struct ReplacedSpy
{
    // Runs inside the type change itself, so it can look at the slot and the old meter at the
    // moment followers are told.
    int onReplaced(Meter* meter)
    {
        seen.push_back(meter);
        // The slot must already hold the new meter while the old object can still be read. The old
        // meter's kind is None because the test changes a slot that has not been given a type yet.
        oldAlive = slot->getHeldMeter() == meter && oldMeter && oldMeter->kindName == Text(u"None");
        return 1;
    }
    SystemMeter* slot = nullptr;
    // Not owned, and not to be followed once the type change has returned.
    Meter* oldMeter = nullptr;
    std::vector<Meter*> seen;
    bool oldAlive = false;
};

} // namespace

class SystemMeterTest : public MeterTest
{
protected:
    // The index counts from 0 while meter numbers count from 1, so slot(1) holds the meter
    // numbered 2.
    SystemMeter* slot(int i) const { return cvCast<SystemMeter>(system->meterHardwareList->getItemAt(i)); }
};

TEST_F(SystemMeterTest, NewConfigurationHasFourNoneMeterSlots)
{
    ASSERT_EQ(system->meterHardwareList->getCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SystemMeter* s = slot(i);
        ASSERT_NE(s, nullptr);
        Meter* m = s->getHeldMeter();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind, Meter::KindNone);
        EXPECT_EQ(m->meterNumber, i + 1);
        EXPECT_EQ(system->meterHardwareList->getItemNameAt(i).toUtf8(), "Meter " + std::to_string(i + 1));
        // None plus the four kinds that can be measured with.
        ASSERT_EQ(s->getTypeList().getCount(), 5);
        EXPECT_EQ(s->getTypeList().getSelectedName().toUtf8(), "None");
    }
    EXPECT_EQ(SystemMeter::typeNumberOf(Text(u"Span/Mean")), 3);
    // An unknown name gives 0 and not a negative number.
    EXPECT_EQ(SystemMeter::typeNumberOf(Text(u"nothing")), 0);
}

TEST_F(SystemMeterTest, TypeChangeHandsTheNewMeterToFollowersBeforeTheOldGoes)
{
    SystemMeter* s = slot(1);
    Text renamed(u"Renamed");
    // The rename makes the later name check meaningful: without it, a name carried over and a
    // fresh default would both read "Meter 2".
    s->getHeldMeter()->getNameParm().puts(renamed);
    ASSERT_EQ(s->getHeldMeter()->getName().toUtf8(), "Renamed");

    ReplacedSpy spy;
    spy.slot = s;
    spy.oldMeter = s->getHeldMeter();
    s->conMeterReplacedCB(SystemMeter::MeterReplacedCB(&spy, &ReplacedSpy::onReplaced));
    MStatus status;
    ASSERT_EQ(s->getTypeList().setSelectedName(Text(u"Span/Mean"), &status), 1);
    // Exactly one notification per change, and it has arrived by the time setSelectedName returns.
    ASSERT_EQ(spy.seen.size(), 1u);
    auto* meter = cvCast<SpanMeanMeter>(spy.seen[0]);
    ASSERT_NE(meter, nullptr);
    EXPECT_TRUE(spy.oldAlive);
    EXPECT_EQ(s->getHeldMeter(), meter);
    EXPECT_EQ(meter->meterNumber, 2);
    EXPECT_EQ(meter->getName().toUtf8(), "Meter 2"); // the default name comes back
    EXPECT_EQ(meter->runState, Meter::Stopped);
    // The slot belongs to the system and outlives the local spy, so the same object and method
    // pair is taken off before the spy goes.
    s->disconMeterReplacedCB(SystemMeter::MeterReplacedCB(&spy, &ReplacedSpy::onReplaced));
}

TEST_F(SystemMeterTest, MetersOfEveryKindAreSavedAndReadBack)
{
    // The position in this table is the slot index. The lines below that address slots 0, 1 and 3
    // directly rely on this order.
    const char* kinds[] = {"Timed", "Peak/Valley", "Span/Mean", "Running Max/Min"};
    MStatus status;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(slot(i)->getTypeList().setSelectedName(Text::fromUtf8(kinds[i]), &status), 1);
        Meter* m = slot(i)->getHeldMeter();
        // Odd slots take torque and even ones axial, so neighbours differ and meters read back
        // into the wrong slot would show: slot 1 expects Torque, slot 2 Axial.
        ASSERT_EQ(choose(m->signalList, i % 2 ? torque : axial), 1);
    }
    auto* timed = cvCast<TimedMeter>(slot(0)->getHeldMeter());
    // Differs from the first signal, axial, so the two signals cannot be swapped unnoticed.
    ASSERT_EQ(choose(timed->signal2List, torque), 1);
    // Started before writing, so that the run state is part of what has to survive.
    slot(3)->getHeldMeter()->start();
    cvCast<PeakValleyMeter>(slot(1)->getHeldMeter())->sensitivity.setValue(0.5f, &status);

    // The original system stays alive beside the one read, as the comparisons below need both.
    std::unique_ptr<System> read = writtenAndRead(*system);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->isEqual(system.get()), 1);
    ASSERT_EQ(read->meterHardwareList->getCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kinds[i]);
        auto* s = cvCast<SystemMeter>(read->meterHardwareList->getItemAt(i));
        ASSERT_NE(s, nullptr);
        Meter* m = s->getHeldMeter();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kindName.toUtf8(), kinds[i]);
        EXPECT_EQ(s->getTypeList().getSelectedName().toUtf8(), kinds[i]);
        ASSERT_NE(m->signal, nullptr);
        EXPECT_EQ(m->signal->getName().toUtf8(), i % 2 ? "Torque" : "Axial");
        // The right name alone does not prove the link was rebuilt; the signal must also count the
        // meter among its users.
        EXPECT_TRUE(m->signal->hasUser(m));
        EXPECT_EQ(m->isDefined(), 1);
        EXPECT_GE(read->meterValidList->getIndexOfItem(m), 0);
        EXPECT_TRUE(m->isEqual(slot(i)->getHeldMeter()));
    }
    // A missing slot yields -1, which fails the comparison instead of following a null pointer.
    EXPECT_EQ(read->meterHardwareList->getItemAt(3) ? cvCast<SystemMeter>(read->meterHardwareList->getItemAt(3))
                                                            ->getHeldMeter()
                                                            ->runState
                                                      : -1,
              Meter::Running);
    EXPECT_FLOAT_EQ(cvCast<PeakValleyMeter>(cvCast<SystemMeter>(read->meterHardwareList->getItemAt(1))->getHeldMeter())
                        ->sensitivityValue,
                    0.5f);
    EXPECT_EQ(cvCast<TimedMeter>(cvCast<SystemMeter>(read->meterHardwareList->getItemAt(0))->getHeldMeter())
                  ->signal2->getName()
                  .toUtf8(),
              "Torque");
}

TEST_F(SystemMeterTest, MeterThatCannotAllocateAfterReadingBecomesNone)
{
    MStatus status;
    // Type and signal are set before the real controller is brought in, so the buffer holds a
    // fully defined meter.
    ASSERT_EQ(slot(0)->getTypeList().setSelectedName(Text(u"Running Max/Min"), &status), 1);
    ASSERT_EQ(choose(slot(0)->getHeldMeter()->signalList, axial), 1);
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(system.get());
    ASSERT_TRUE(out.ok());

    // Read back on the real controller, which refuses the running maximum.
    realController();
    // Must be in place before getObject, since the allocation is attempted during reading; it is
    // set back to 0 right after.
    krm_test::injectStatus("DrpRunningMax", 1083, true);
    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    ScriptedOperator answers;
    std::unique_ptr<System> read(cvCast<System>(in.getObject()));
    krm_test::injectStatus("DrpRunningMax", 0, true);
    ASSERT_NE(read, nullptr);
    auto* s = cvCast<SystemMeter>(read->meterHardwareList->getItemAt(0));
    ASSERT_NE(s, nullptr);
    Meter* held = s->getHeldMeter();
    EXPECT_EQ(held->isInError(), 1);
    // The meter reports its own number, 1290; the controller's 1083 comes through in the notice
    // text.
    EXPECT_EQ(held->errorStatus().getNumber(), 1290);
    EXPECT_EQ(s->getErrorStatus(&status), 1);
    // The slot is asked for its meter again and held is not reused, because the slot has fallen
    // back to None by now.
    EXPECT_EQ(s->getHeldMeter()->kind, Meter::KindNone);
    // The operator learns which meter was reset and why.
    EXPECT_NE(RepairNotice::take().toUtf8().find("Meter 1: the controller refused its settings (Error in allocating "
                                                 "meter (controller error 1083)); it was set to None."),
              std::string::npos);
    EXPECT_EQ(s->getTypeList().getSelectedName().toUtf8(), "None");
}

TEST_F(SystemMeterTest, ARunningMeterWhoseTypeChangesClosesWhatTheControllerLetsGoAndTellsTheRest)
{
    // A peak/valley meter holds a reduction and its buffer; each of the calls that give
    // them back refused in turn while the meter runs.
    struct Case
    {
        const char* refused;
        int kept; // the controller's handles the refusal leaves behind
    } cases[] = {{"DrpStop", 0}, {"DrpClose", 1}, {"BufClose", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        // The cases share one slot, so each pass first returns it to None in simulation, dropping
        // the Timed meter the previous pass left.
        KRMObject::programRunMode = KRMObject::TotalSim;
        SystemMeter* s = slot(0);
        MStatus status;
        ASSERT_EQ(s->getTypeList().setSelectedName(Text(u"None"), &status), 1);
        realController();
        // Counted anew on each pass, so a handle kept by an earlier refusal is not charged to this
        // one.
        const int handlesBefore = krm_test::liveHandles();
        ASSERT_EQ(s->getTypeList().setSelectedName(Text(u"Peak/Valley"), &status), 1);
        Meter* meter = s->getHeldMeter();
        ASSERT_EQ(choose(meter->signalList, axial, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(meter->start(), 1);
        // One handle for the reduction and one for the buffer. With DrpClose refused, the count
        // later falls from +2 to +1; with DrpStop refused, both still go and it falls to +0.
        ASSERT_EQ(krm_test::liveHandles(), handlesBefore + 2);
        ScriptedOperator op;
        // A refused stop leaves nothing behind, so no message is scripted for it.
        if (c.kept)
            op.expect(MessageAnswer::Ok,
                      Text(u"Error in releasing the meter's controller resources (controller error 1061)"));
        // Injected only after the start, so the meter is running with both handles when the
        // refusal comes.
        krm_test::injectStatus(c.refused, 1061, true);
        // The change succeeds even though a release call is refused; the operator's message is the
        // only sign.
        EXPECT_EQ(s->getTypeList().setSelectedName(Text(u"Timed"), &status), 1)
            << status.displayText().toUtf8();
        // Cleared before the next pass, whose setup needs the controller to accept its calls
        // again.
        krm_test::clearInjections();
        EXPECT_EQ(s->getHeldMeter()->kind, Meter::KindTimed);
        EXPECT_EQ(s->getTypeList().getSelectedName(), Text(u"Timed"));
        // What the controller let go of is gone; what it kept was told.
        EXPECT_EQ(krm_test::liveHandles(), handlesBefore + c.kept);
        EXPECT_EQ(op.messages().size(), c.kept ? 1u : 0u);
    }
}
