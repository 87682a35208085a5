// Meters of every kind: a new meter's defaults, run states, the timed meter's two
// signals, peak/valley and span/mean readings with their sensitivity, the running
// maximum/minimum, allocation failures, and the meters polled by the System's list.

#include "core/objects/MeterVTGenList.h"
#include "displays/PeakValleyMeter.h"
#include "displays/RMaxMinMeter.h"
#include "displays/SpanMeanMeter.h"
#include "displays/SystemMeter.h"
#include "displays/TimedMeter.h"
#include "platform/controller/krm.h"
#include "signals/Signal.h"
#include "platform/viewutil/TextBxView.h"
#include "signals/CalculatedInput.h"
#include "tests/displays/MeterFixture.h"

#include <memory>

namespace {

// A meter ends through its own deleteSelf(), so the owning pointer needs this deleter in place of
// a plain delete. unique_ptr runs it on each way out of a scope, including the early return of a
// failed ASSERT, and skips it for a null pointer.
struct MeterDeleter
{
    void operator()(Meter* m) const { m->deleteSelf(); }
};
using MeterPtr = std::unique_ptr<Meter, MeterDeleter>;

// The caller owns the result. A local MeterPtr dies at the end of the test body, before TearDown,
// so the system it was built on is still there. KindNone has no case of its own: it reaches the
// default branch and gets the base Meter, as would a kind not listed here.
MeterPtr make(System* system, long kind, short number)
{
    switch (kind) {
    case Meter::KindTimed:
        return MeterPtr(new TimedMeter(system, number));
    case Meter::KindPeakValley:
        return MeterPtr(new PeakValleyMeter(system, number));
    case Meter::KindSpanMean:
        return MeterPtr(new SpanMeanMeter(system, number));
    case Meter::KindRunningMaxMin:
        return MeterPtr(new RMaxMinMeter(system, number));
    default:
        return MeterPtr(new Meter(system, number));
    }
}

} // namespace

TEST_F(MeterTest, NewMeterOfEveryKindHasItsDefaults)
{
    struct Case
    {
        long kind;
        const char* kindName;
        long concrete;
    } cases[] = {{Meter::KindNone, "None", 0},
                 {Meter::KindTimed, "Timed", 1},
                 {Meter::KindPeakValley, "Peak/Valley", 1},
                 {Meter::KindSpanMean, "Span/Mean", 1},
                 {Meter::KindRunningMaxMin, "Running Max/Min", 1}};
    // The entry a new meter of a concrete kind takes as its signal. It may or may not be a real
    // signal, so the check below works out the expected defined state from it instead of fixing a
    // value.
    Signal* first = cvCast<Signal>(system->signalPlusUndefinedList->getItemAt(0));
    ASSERT_NE(first, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kindName);
        // The number 3 comes back in the name "Meter 3" and in the tag "Meter:Meter 3" checked
        // below.
        MeterPtr meter = make(system.get(), c.kind, 3);
        EXPECT_EQ(meter->kind, c.kind);
        EXPECT_EQ(meter->kindName.toUtf8(), c.kindName);
        EXPECT_EQ(meter->isConcrete(), c.concrete);
        EXPECT_EQ(meter->getName().toUtf8(), "Meter 3");
        EXPECT_EQ(meter->getTag().toUtf8(), "Meter:Meter 3");
        EXPECT_EQ(meter->runState, Meter::Stopped);
        EXPECT_EQ(meter->enabled, 1);
        EXPECT_EQ(meter->enabledList.getState(), 1);
        // None keeps its enabled choice locked; the kinds let the operator switch it.
        EXPECT_EQ(meter->enabledList.isLocked(), c.kind == Meter::KindNone ? 1 : 0);
        if (c.kind == Meter::KindNone) {
            // A None meter reads no real signal: it falls back and stays undefined.
            EXPECT_EQ(meter->isDefined(), 0);
        } else {
            EXPECT_EQ(meter->signal, first);
            EXPECT_EQ(meter->isDefined(), Meter::isRealSignal(first) ? 1 : 0);
        }
    }
}

TEST_F(MeterTest, NoneMeterRefusesARealSignalWithItsOwnMessage)
{
    MeterPtr meter = make(system.get(), Meter::KindNone, 1);
    // Written straight into the field, not chosen through signalList, so that allocate() itself
    // has to turn the signal down.
    meter->signal = axial;
    MStatus status;
    EXPECT_EQ(meter->allocate(&status), 0);
    // The refusal may carry a number other than 1002, but it must come with a text.
    EXPECT_NE(status.getNumber(), 1002);
    EXPECT_FALSE(status.getText().isEmpty());
    // The signal was never chosen through the list, so the pointer is taken out again before the
    // meter is destroyed at the end of the scope.
    meter->signal = nullptr;
}

TEST_F(MeterTest, StartStopAndResetFollowTheRunStateAndTheHandle)
{
    // Total simulation: no handle, the state changes and the answers are 0.
    MeterPtr sim = make(system.get(), Meter::KindRunningMaxMin, 1);
    ASSERT_EQ(choose(sim->signalList, axial), 1);
    EXPECT_EQ(sim->handle, 0);
    EXPECT_EQ(sim->start(), 0);
    EXPECT_EQ(sim->runState, Meter::Running);
    EXPECT_EQ(sim->stop(), 0);
    EXPECT_EQ(sim->runState, Meter::Stopped);
    EXPECT_EQ(sim->reset(), 0);
    // setHeld() answers 1 even without a handle, and the start() after it also answers 1, whereas
    // the start() from Stopped above answered 0.
    EXPECT_EQ(sim->setHeld(), 1);
    EXPECT_EQ(sim->start(), 1); // held: back to running, nothing else
    EXPECT_TRUE(calls("Drp").empty());

    // The mode must change before the meter is made and its signal chosen, because the choice is
    // what allocates. The first meter was allocated in simulation and plays no part from here on.
    realController();
    MeterPtr meter = make(system.get(), Meter::KindRunningMaxMin, 2);
    ASSERT_EQ(choose(meter->signalList, torque), 1);
    ASSERT_NE(meter->handle, 0);
    // Drops the calls made by the allocation, so that the count below comes from start() alone.
    krm_test::clearJournal();
    EXPECT_EQ(meter->start(), 1);
    EXPECT_EQ(countOf(calls("DrpStart"), "DrpStart"), 2); // maximum and minimum
    meter->setHeld();
    krm_test::clearJournal();
    EXPECT_EQ(meter->start(), 1);
    EXPECT_EQ(meter->runState, Meter::Running);
    // Resuming from held changes only the run state. A new DrpStart here would mean that the
    // maximum and minimum were started afresh after a hold.
    EXPECT_TRUE(calls("Drp").empty());

    // A failing start of the maximum leaves the minimum alone.
    meter->stop();
    krm_test::clearJournal();
    krm_test::injectStatus("DrpStart", 1060);
    EXPECT_EQ(meter->start(), 0);
    // A good start makes two DrpStart calls, as counted above. The failing one is journalled too,
    // so a single entry means that start() gave up after the maximum and never tried the minimum.
    EXPECT_EQ(calls("DrpStart").size(), 1u);
}

TEST_F(MeterTest, TimedMeterReadsBothSignalsThroughOneBuffer)
{
    realController();
    hold(axial, 4.5f);
    hold(torque, -2.0f);
    struct Case
    {
        const char* what;
        Signal* first;
        Signal* second;
        // Connections expected on the one buffer: a signal used for both values is connected once,
        // two different signals twice, and None is not connected at all.
        int connects;
        float value1;
        float value2;
    } cases[] = {
        {"same signal twice", nullptr, nullptr, 1, 4.5f, 4.5f},
        {"two signals", nullptr, nullptr, 2, 4.5f, -2.0f},
        {"first signal None", nullptr, nullptr, 1, 0.0f, -2.0f},
    };
    cases[0].first = axial, cases[0].second = axial;
    cases[1].first = axial, cases[1].second = torque;
    cases[2].first = cvCast<Signal>(system->undefinedSignal), cases[2].second = torque;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto meter = MeterPtr(new TimedMeter(system.get(), 1));
        auto* timed = static_cast<TimedMeter*>(meter.get());
        Signal* none = cvCast<Signal>(system->undefinedSignal);
        // Putting the second signal at None first makes the later choice of c.second a real change
        // in each row, since no row has None as its second signal.
        ASSERT_EQ(choose(timed->signal2List, none), 1);
        ASSERT_EQ(choose(timed->signalList, c.first), 1);
        // Cleared between the two choices, so that the counts below cover only the allocation made
        // with both signals in place.
        krm_test::clearJournal();
        ASSERT_EQ(choose(timed->signal2List, c.second), 1);
        EXPECT_EQ(countOf(calls("BufAllocate"), "BufAllocate(1, 1, 0)"), 1);
        EXPECT_EQ(countOf(calls("BufConnect"), "BufConnect"), c.connects);
        EXPECT_EQ(countOf(calls("DrpTimed"), "DrpTimed"), 1);
        EXPECT_EQ(timed->isDefined(), 1);
        timed->start();
        EXPECT_EQ(timed->update(), 1);
        // In the row with None as first signal value1 is 0, while value2 still reads -2 from the
        // same buffer.
        EXPECT_FLOAT_EQ(timed->value1Number.getValue(), c.value1);
        EXPECT_FLOAT_EQ(timed->value2Number.getValue(), c.value2);
        // A reset flushes the buffer and clears both values.
        EXPECT_EQ(timed->reset(), 1);
        // The journal was last cleared before the second choice, so a count of 1 also shows that
        // the allocation, start() and update() did not flush.
        EXPECT_EQ(countOf(calls("BufFlush"), "BufFlush"), 1);
        EXPECT_FLOAT_EQ(timed->value1Number.getValue(), 0.0f);
        EXPECT_FLOAT_EQ(timed->value2Number.getValue(), 0.0f);
    }
}

TEST_F(MeterTest, PeakValleyAndSpanMeanReadTheLatestPeakAndValley)
{
    // Sensitivity: 2 % of half the full scale.
    MeterPtr sim = make(system.get(), Meter::KindPeakValley, 1);
    auto* pv = static_cast<PeakValleyMeter*>(sim.get());
    ASSERT_EQ(choose(pv->signalList, axial), 1);
    // The full scale of -10 to +10 spans 20, half of it is 10, and 2 % of 10 is 0.2. The same
    // half, 10, is the upper limit of the sensitivity range checked below.
    EXPECT_FLOAT_EQ(pv->sensitivityValue, 0.2f);
    EXPECT_FLOAT_EQ(pv->sensitivity.getValue(), 0.2f);
    EXPECT_EQ(pv->sensitivity.isLocked(), 0);
    EXPECT_FLOAT_EQ(pv->sensitivityRange.getMaximum(), 10.0f);
    // Choosing no signal locks the sensitivity and leaves the meter undefined.
    ASSERT_EQ(choose(pv->signalList, cvCast<Signal>(system->undefinedSignal)), 1);
    EXPECT_EQ(pv->sensitivity.isLocked(), 1);
    EXPECT_EQ(pv->isDefined(), 0);

    realController();
    struct Case
    {
        long kind;
        float firstSample, secondSample;
        // For samples 3 and -1 the peak is 3 and the valley -1, so the span is 3 - (-1) = 4 and
        // the mean (3 + -1) / 2 = 1. Each kind runs with the samples in both orders and must give
        // the same values.
        float value1, value2;
    } cases[] = {
        {Meter::KindPeakValley, 3.0f, -1.0f, 3.0f, -1.0f}, {Meter::KindPeakValley, -1.0f, 3.0f, 3.0f, -1.0f},
        {Meter::KindSpanMean, 3.0f, -1.0f, 4.0f, 1.0f},    {Meter::KindSpanMean, -1.0f, 3.0f, 4.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + std::to_string(c.firstSample));
        MeterPtr meter = make(system.get(), c.kind, 2);
        krm_test::clearJournal();
        ASSERT_EQ(choose(meter->signalList, axial), 1);
        // Choosing the signal allocates the meter on the controller, once, before start() is
        // called.
        ASSERT_EQ(calls("DrpPeakValley").size(), 1u);
        // The controller samples at its ticks: the stand steps a tick after each hold.
        krm_test::SteppedTime stepped;
        // Held before start(), so that the first tick after it already samples this reading.
        hold(axial, c.firstSample);
        meter->start();
        // Without this tick the second hold would replace the first reading before the controller
        // had sampled it.
        krm_test::stepTime(0.001);
        hold(axial, c.secondSample);
        krm_test::stepTime(0.001);
        EXPECT_EQ(meter->update(), 1);
        EXPECT_FLOAT_EQ(meter->value1Number.getValue(), c.value1);
        EXPECT_FLOAT_EQ(meter->value2Number.getValue(), c.value2);
        // A held meter keeps its values.
        meter->setHeld();
        // 9 lies above both samples: if it were taken, it would raise the peak of 3 or the span of
        // 4, so an unchanged value1 shows that the held meter did not read it.
        hold(axial, 9.0f);
        krm_test::stepTime(0.001);
        meter->update();
        EXPECT_FLOAT_EQ(meter->value1Number.getValue(), c.value1);
    }
}

TEST_F(MeterTest, RefusedSensitivityKeepsTheOldValueAndReports1293)
{
    realController();
    MeterPtr meter = make(system.get(), Meter::KindPeakValley, 1);
    auto* pv = static_cast<PeakValleyMeter*>(meter.get());
    ASSERT_EQ(choose(pv->signalList, axial), 1);
    // The injected status is used up by one call. The attempt with 1.5 fails on it, and the
    // allocation that follows with the old 0.2 succeeds.
    krm_test::injectStatus("DrpPeakValley", 1083);
    MStatus status;
    EXPECT_EQ(pv->sensitivity.setValue(1.5f, &status), 0);
    // The operator gets the meter's own number, 1293, not the controller's 1083.
    EXPECT_EQ(status.getNumber(), 1293);
    EXPECT_FLOAT_EQ(pv->sensitivityValue, 0.2f);
    EXPECT_FLOAT_EQ(pv->sensitivity.getValue(), 0.2f);
    // Allocated again with the old value.
    EXPECT_NE(pv->handle, 0);
    EXPECT_NE(pv->buffer, 0);
    EXPECT_EQ(pv->isDefined(), 1);
    // An accepted value reallocates with it.
    krm_test::clearJournal();
    EXPECT_EQ(pv->sensitivity.setValue(1.5f, &status), 1);
    ASSERT_EQ(calls("DrpPeakValley").size(), 1u);
    // The journal keeps the arguments of a call, so finding 1.5 in it shows that the new
    // sensitivity reached the controller and not just the field.
    EXPECT_NE(calls("DrpPeakValley")[0].find("1.5"), std::string::npos);
}

TEST_F(MeterTest, FailedAllocationFreesTheHandlesLogsAndFallsBack)
{
    struct Case
    {
        long kind;
        const char* failing;
        // Text looked for in the last log line; it ends with the injected controller error.
        const char* logged;
    } cases[] = {
        {Meter::KindRunningMaxMin, "DrpRunningMax", "Error in allocating running meter 1083"},
        {Meter::KindRunningMaxMin, "DrpRunningMin", "Error in allocating running meter 1083"},
        {Meter::KindTimed, "DrpTimed", "Error in allocating timed meter 1083"},
        {Meter::KindPeakValley, "DrpPeakValley", "Error in allocating pk/val meter 1083"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // The pass before left the real-controller mode on. Making the meter and setting it to
        // None in simulation keeps those steps away from the controller.
        KRMObject::programRunMode = KRMObject::TotalSim;
        MeterPtr meter = make(system.get(), c.kind, 1);
        ASSERT_EQ(choose(meter->signalList, cvCast<Signal>(system->undefinedSignal)), 1);
        realController();
        // Taken after the meter exists and before the failing choice, so the comparison below
        // counts only handles left over from that choice.
        const int handlesBefore = krm_test::liveHandles();
        krm_test::clearJournal();
        krm_test::injectStatus(c.failing, 1083);
        MStatus status;
        // Refused with the controller's error; the choice shows what the meter reads.
        EXPECT_EQ(choose(meter->signalList, axial, &status), 0);
        // The status has the meter's number 1290, and the controller's 1083 appears only inside
        // the text.
        EXPECT_EQ(status.getNumber(), 1290);
        EXPECT_EQ(status.displayText(), Text(u"Error in allocating meter (controller error 1083)"));
        EXPECT_EQ(meter->signalList.getSelectedObject(), system->undefinedSignal);
        EXPECT_EQ(meter->isDefined(), 0);
        EXPECT_EQ(meter->handle, 0);
        // This kind holds a second handle. When DrpRunningMin fails, the maximum has already been
        // allocated, so both handles must be given back and set to 0.
        if (auto* running = dynamic_cast<RMaxMinMeter*>(meter.get())) {
            EXPECT_EQ(running->minHandle, 0);
        }
        // The maximum is allocated first, so its failure must end the allocation before the
        // minimum is asked for.
        if (std::string(c.failing) == "DrpRunningMax") {
            EXPECT_TRUE(calls("DrpRunningMin").empty());
        }
        // Nothing stays allocated on the controller.
        EXPECT_EQ(krm_test::liveHandles(), handlesBefore);
        // The signal falls back to the first entry, without links.
        EXPECT_FALSE(axial->hasUser(meter.get()));
        const std::vector<std::string> log = krm_test::logLines();
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().find(c.logged), std::string::npos) << log.back();
    }
}

TEST_F(MeterTest, MeterFollowsItsSignalAndTheMeterListPollsDefinedMeters)
{
    realController();
    MeterPtr meter = make(system.get(), Meter::KindRunningMaxMin, 1);
    ASSERT_EQ(choose(meter->signalList, axial), 1);
    EXPECT_TRUE(axial->hasUser(meter.get()));
    EXPECT_TRUE(meter->hasUse(axial));
    ASSERT_GE(system->meterValidList->getIndexOfItem(meter.get()), 0);
    meter->start();
    hold(axial, 2.0f);
    // The meter is read through the list's tick, not by calling update() on it, so the values
    // below also prove that the list polls its entries.
    system->meterValidList->timerTick();
    hold(axial, -3.0f);
    system->meterValidList->timerTick();
    // 1 lies between -3 and 2, so this tick must leave both the maximum and the minimum as they
    // were.
    hold(axial, 1.0f);
    system->meterValidList->timerTick();
    EXPECT_FLOAT_EQ(meter->value1Number.getValue(), 2.0f);
    EXPECT_FLOAT_EQ(meter->value2Number.getValue(), -3.0f);

    // Disabled: out of the list.
    MStatus status;
    ASSERT_EQ(meter->enabledList.setState(0, &status), 1);
    EXPECT_EQ(meter->isDefined(), 0);
    EXPECT_LT(system->meterValidList->getIndexOfItem(meter.get()), 0);
    // Enabled again, so that the loss of the signal below meets an enabled meter.
    ASSERT_EQ(meter->enabledList.setState(1, &status), 1);

    // The signal goes out of use: the meter takes the first entry and lets go of it.
    axial->setDefined(0);
    EXPECT_NE(meter->signal, axial);
    EXPECT_FALSE(axial->hasUser(meter.get()));
    EXPECT_EQ(meter->handle, 0);
}

// A timed meter whose second input is reset (its slot set to None, as a file opened on
// a station without its card does): the meter window's row shows the no-value mark and
// no unit, not "0" in the unit of the input it read before; the first row reads on.
TEST_F(MeterTest, ATimedMeterRowWhoseInputIsResetShowsNoValueAndNoUnit)
{
    realController();
    hold(axial, 4.5f);
    hold(torque, -2.0f);
    auto meter = MeterPtr(new TimedMeter(system.get(), 1));
    auto* timed = static_cast<TimedMeter*>(meter.get());
    ASSERT_EQ(choose(timed->signalList, axial), 1);
    ASSERT_EQ(choose(timed->signal2List, torque), 1);
    TextBxView first(&timed->value1Number, 0, VFrame::fromSize(100, 20), nullptr);
    TextBxView second(&timed->value2Number, 0, VFrame::fromSize(100, 20), nullptr);
    const Text marked = Text::resource(CalculatedInput::kNoValueShown);
    timed->start();
    ASSERT_EQ(timed->update(), 1);
    // Checked before the input is reset, so that the mark and the absent unit found later are
    // known to be a change from a real reading with a unit.
    ASSERT_EQ(second.getText().toUtf8(), "-2");
    ASSERT_FALSE(timed->range2.getDisplayUnit().isNone());

    // Index 3 is the slot that the fixture defined as torque, the meter's second signal.
    auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(3));
    ASSERT_NE(slot, nullptr);
    MStatus status;
    ASSERT_EQ(slot->getTypeList().setSelectedName(Text::resource(3000 + SystemInputSignal::TypeNone), &status), 1)
        << status.displayText().toUtf8();
    EXPECT_EQ(timed->isDefined(), 1) << "the first row still reads";
    timed->update();
    EXPECT_EQ(first.getText().toUtf8(), "4.5");
    EXPECT_EQ(second.getText(), marked) << second.getText().toUtf8();
    EXPECT_TRUE(timed->range2.getDisplayUnit().isNone()) << "a unit beside no signal";
    // reset() sets the values of a timed meter to 0, as the test of both signals shows. In a row
    // without a signal that must not bring back "0" in place of the mark.
    timed->reset();
    EXPECT_EQ(second.getText(), marked) << "a reset of a row without a signal";
}
