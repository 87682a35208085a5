// Polling lists on the test clock: when the timer runs, the period, and the work of a
// tick in the simulation modes and with the real controller.

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VTestClock.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

#include <memory>

namespace {

using namespace doubles;

class TimerListTest : public ObjectModelTest
{
protected:
    // Time moves only in advance(), and due timers run inside that call. As a member, the clock
    // exists before SetUp builds the System and until after TearDown has dropped it, so it also
    // covers lists the System holds.
    VTestClock clock;
};

// Each condition is switched on its own: first the list has no item, then it is disabled, then its
// last item goes. The meter's update count shows whether a tick really came.
TEST_F(TimerListTest, TimerRunsOnlyWhileEnabledAndNotEmpty)
{
    MeterVTGenList list;
    Meter meter(system.get(), u"Meter 1");
    list.watchObject(&meter);
    EXPECT_EQ(list.isTimerRunning(), 0); // enabled, idle: nothing to poll
    meter.setDefined(1);
    EXPECT_EQ(list.isTimerRunning(), 1);
    // The period is 1000, so 999 is the last moment without a tick and one more brings the first.
    clock.advance(999);
    EXPECT_EQ(meter.updates, 0);
    clock.advance(1);
    EXPECT_EQ(meter.updates, 1);
    EXPECT_EQ(list.isTimerRunning(), 1); // started again
    clock.advance(1000);
    EXPECT_EQ(meter.updates, 2);

    list.setTimerEnabled(0); // off: stopped at once
    EXPECT_EQ(list.isTimerRunning(), 0);
    clock.advance(5000);
    EXPECT_EQ(meter.updates, 2);
    list.setTimerEnabled(1);
    EXPECT_EQ(list.isTimerRunning(), 1);

    meter.setDefined(0); // the last item goes: stopped
    EXPECT_EQ(list.isTimerRunning(), 0);
    // A stopped timer is taken out of the clock altogether and is not left to fire on an empty
    // list.
    EXPECT_EQ(clock.pending(), 0);
    MeterVTGenList empty;
    empty.setTimerEnabled(1);
    EXPECT_EQ(empty.isTimerRunning(), 0);
}

TEST_F(TimerListTest, NewPeriodAppliesFromTheNextStart)
{
    MeterVTGenList list;
    Meter meter(system.get(), u"Meter 1");
    meter.setDefined(1);
    list.watchObject(&meter);
    // The timer is already running with 1000 when the period changes. The first tick therefore
    // still comes at 1000, and the next one 500 later, at 1500.
    list.setTimerPeriod(500);
    clock.advance(999);
    EXPECT_EQ(meter.updates, 0);
    clock.advance(1);
    EXPECT_EQ(meter.updates, 1);
    clock.advance(500);
    EXPECT_EQ(meter.updates, 2);
    CtrlChanVTGenList channels(system.get());
    EXPECT_EQ(channels.getTimerPeriod(), 3000);
}

TEST_F(TimerListTest, SimulatedInputsFollowASawtooth)
{
    // The counter is static and shared by the lists, so it must be put to zero for the values
    // below to hold whatever ran before.
    InpSigVTGenList::simulationCounter = 0.0f;
    InpSigVTGenList list(system.get());
    ASSERT_EQ(list.getValueCount(), 14);
    InputSignal ch3(system.get(), u"Three", 3);
    InputSignal ch0(system.get(), u"Zero", 0);
    InputSignal ch14(system.get(), u"Fourteen", 14);
    InputSignal negative(system.get(), u"Negative", -1);
    for (InputSignal* s : {&ch3, &ch0, &ch14, &negative}) {
        s->setDefined(1);
        list.watchObject(s);
    }
    // Each tick steps the counter and hands a signal the counter plus its own number: 1 + 3 = 4 on
    // the first tick, 100 + 3 = 103 on the hundredth, 0 + 3 = 3 on the next. The 103 ticks run
    // past the wrap.
    for (int tick = 0; tick < 103; ++tick)
        clock.advance(1000);
    ASSERT_EQ(ch3.values.size(), 103u);
    EXPECT_EQ(ch3.values[0], 4.0f);
    EXPECT_EQ(ch3.values[1], 5.0f);
    EXPECT_EQ(ch3.values[99], 103.0f);
    EXPECT_EQ(ch3.values[100], 3.0f); // the counter wrapped to 0
    EXPECT_EQ(ch3.values[101], 4.0f);
    // With 14 values, the numbers 1 to 13 can be served. The numbers 0, 14 and -1 lie outside that
    // range and get nothing.
    EXPECT_TRUE(ch0.values.empty());
    EXPECT_TRUE(ch14.values.empty());
    EXPECT_TRUE(negative.values.empty());
}

TEST_F(TimerListTest, RealControllerLostOnReadChangesNoSignal)
{
    // Set before the list is made, whose value count depends on the mode: 64 here against 14 in
    // simulation.
    KRMObject::programRunMode = KRMObject::RealController;
    InpSigVTGenList list(system.get());
    EXPECT_EQ(list.getValueCount(), 64);
    InputSignal ch3(system.get(), u"Three", 3);
    ch3.setDefined(1);
    list.watchObject(&ch3);
    krm_test::injectStatus("AioADReadAllPlusSgc", 1054, true);
    clock.advance(1000);
    // A failed read hands on no values at all, so the signal keeps what it had, and the System is
    // told that the controller is lost.
    EXPECT_TRUE(ch3.values.empty());
    EXPECT_EQ(system->controllerLost, 1);
    krm_test::clearInjections();
}

TEST_F(TimerListTest, ChannelPollGoesOnAfterALostObjectManager)
{
    KRMObject::programRunMode = KRMObject::RealController;
    CtrlChanVTGenList list(system.get());
    int16_t h1 = 0, h2 = 0, status = 0;
    SgcAllocate(&h1, 1, 1, &status);
    SgcAllocate(&h2, 2, 1, &status);
    ASSERT_EQ(status, 0);
    ControlChannel first(system.get(), u"Channel 1", 1, 1, h1);
    ControlChannel second(system.get(), u"Channel 2", 2, 1, h2);
    for (ControlChannel* c : {&first, &second}) {
        c->setDefined(1);
        list.watchObject(c);
    }
    // The status hits the first call alone. The first channel gets no mode and the System is
    // marked, yet the same tick goes on to the second channel.
    krm_test::injectStatus("SgcGetMode", 1002);
    clock.advance(3000);
    EXPECT_TRUE(first.modes.empty());
    EXPECT_EQ(second.modes.size(), 1u);
    EXPECT_EQ(system->objMgrLost, 1);
    krm_test::clearInjections();
}

TEST_F(TimerListTest, SimulatedChannelPollHandsOnNoMode)
{
    CtrlChanVTGenList list(system.get());
    ControlChannel channel(system.get(), u"Channel 1", 1, 1, 3);
    channel.setDefined(1);
    list.watchObject(&channel);
    clock.advance(3000);
    ASSERT_EQ(channel.modes.size(), 1u);
    // In simulation the tick still calls the channel, but with -1 in place of a mode and without
    // asking the controller, as the empty journal shows.
    EXPECT_EQ(channel.modes[0], -1);
    EXPECT_EQ(krm_test::calls("SgcGetMode").size(), 0u);
}

TEST_F(TimerListTest, PanesAreBlankedWhenSwitchedAndRefreshedOnTicks)
{
    PaneVTGenList list;
    PaneModel pane(system.get(), u"Pane 1");
    pane.setDefined(1);
    list.watchObject(&pane);
    list.setTimerEnabled(0);
    // The pane is cleared on switching off and again on switching on, so no old reading stays
    // visible before the first tick refreshes it.
    EXPECT_EQ(pane.clears, 1);
    list.setTimerEnabled(1);
    EXPECT_EQ(pane.clears, 2);
    clock.advance(1000);
    EXPECT_EQ(pane.refreshes, 1);
}

TEST_F(TimerListTest, SystemSwitchesItsListsOffOnALostLink)
{
    // A reference to the System's own pointer, so a list made here is the one setObjMgrLost finds.
    auto*& slot = system->meterValidList;
    if (!slot)
        slot = new MeterVTGenList();
    ValidTimerGenList* meters = slot;
    meters->setTimerEnabled(1);
    Meter meter(system.get(), u"Meter 1");
    meter.setDefined(1);
    meters->watchObject(&meter);
    EXPECT_EQ(meters->isTimerRunning(), 1);
    system->setObjMgrLost(1);
    EXPECT_EQ(meters->isTimerRunning(), 0);
    // The enabled flag is cleared as well as the timer, so the list stays off until someone
    // enables it again.
    EXPECT_EQ(meters->isTimerEnabled(), 0);
    // The list lives on in the System while the meter is a local, so the list stops following it
    // first.
    meters->unwatchObject(&meter);
}

} // namespace
