// The scope's settings and channels: a new scope's defaults, the defined rule, the
// channels' choices with their buffers and range copies and the order of their
// notifications, and the scope record.

#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/SystemDispatch.h"
#include "displays/CVPoints.h"
#include "displays/CVTimePoints.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VTestClock.h"
#include "signals/CalculatedInput.h"
#include "signals/SystemInputSignal.h"
#include "signals/TimeSignal.h"
#include "tests/displays/MeterFixture.h"

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace {

// Records the notifications of a channel in order.
struct ChannelSpy
{
    int onChannel(ScopeChannel&, MStatus*)
    {
        seen.push_back("channel");
        return 1;
    }
    int onPoints(ScopeChannel&, MStatus*)
    {
        seen.push_back("points");
        return 1;
    }
    int onRefresh(int on)
    {
        seen.push_back("refresh " + std::to_string(on));
        return 1;
    }
    void follow(ScopeChannel& c)
    {
        c.conChannelChangeCB(ScopeChannel::ChannelChangeCB(this, &ChannelSpy::onChannel));
        c.conPointsChangeCB(ScopeChannel::ChannelChangeCB(this, &ChannelSpy::onPoints));
        c.conRefreshOnCB(ScopeChannel::RefreshOnCB(this, &ChannelSpy::onRefresh));
    }
    void leave(ScopeChannel& c)
    {
        c.disconChannelChangeCB(ScopeChannel::ChannelChangeCB(this, &ChannelSpy::onChannel));
        c.disconPointsChangeCB(ScopeChannel::ChannelChangeCB(this, &ChannelSpy::onPoints));
        c.disconRefreshOnCB(ScopeChannel::RefreshOnCB(this, &ChannelSpy::onRefresh));
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    std::vector<std::string> seen;
};

using Seen = std::vector<std::string>;

} // namespace

class ScopeTest : public MeterTest
{
protected:
    CvScope* scope() const { return cvCast<CvScope>(system->scopeList->getItemAt(0)); }
    Signal* undefined() const { return cvCast<Signal>(system->undefinedSignal); }
    Signal* time() const { return cvCast<Signal>(system->timeSignal); }
    // On the controller, X follows Axial (held at 4.5), Y1 Torque, Y2 nothing; a
    // one-second trace refreshed every `refresh` seconds at 1000 Hz.
    void watchBothInputsOnTheController(CvScope* s, float refresh)
    {
        ASSERT_EQ(choose(s->channelAt(0)->signalList, axial), 1);
        ASSERT_EQ(choose(s->channelAt(1)->signalList, torque), 1);
        ASSERT_EQ(choose(s->channelAt(2)->signalList, undefined()), 1);
        MStatus status;
        ASSERT_EQ(s->refreshTimeNumber.setValue(refresh, &status), 1);
        ASSERT_EQ(s->traceTimeNumber.setValue(1.0f, &status), 1);
        realController();
        system->currentRate = 1000.0f;
        hold(axial, 4.5f);
    }
};

TEST_F(ScopeTest, NewScopeHasItsDefaultsAndThreeChannels)
{
    ASSERT_EQ(system->scopeList->getCount(), 1);
    CvScope* s = scope();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getName().toUtf8(), "Scope 1");
    EXPECT_EQ(s->runState, CvScope::Stopped);
    EXPECT_EQ(s->enabled, 1);
    EXPECT_EQ(s->sweepType, 0);
    EXPECT_EQ(s->sweepMode, 0);
    EXPECT_EQ(s->sweepModeList.getSelectedName().toUtf8(), "Single");
    EXPECT_FLOAT_EQ(s->refreshTime, 1.0f);
    EXPECT_FLOAT_EQ(s->traceTime, 10.0f);
    EXPECT_FLOAT_EQ(s->timeAxisRange.getMinimum(), 0.0f);
    EXPECT_FLOAT_EQ(s->timeAxisRange.getMaximum(), 10.0f);
    // The sampling is worked out as a read of the configuration works it out (at most
    // 128 points per second of the 1 s refresh), so a new configuration saved, opened
    // and saved again is the same file.
    EXPECT_FLOAT_EQ(s->pointCountRange.getMaximum(), 128.0f);
    const int colors[] = {*s->getWindowBackgroundColor(), *s->getGraphBackgroundColor(), *s->getXAxisColor(),
                          *s->getY1AxisColor(), *s->getY2AxisColor()};
    EXPECT_EQ(std::vector<int>(std::begin(colors), std::end(colors)), (std::vector<int>{7, 16, 0, 10, 13}));
    EXPECT_EQ(s->colorChoices[CvScope::Y2Axis].getSelectedName().toUtf8(), "Red");

    ASSERT_EQ(s->channelList->getCount(), 3);
    const char* names[] = {"X Channel:", "Y1 Channel:", "Y2 Channel:"};
    for (int i = 0; i < 3; ++i) {
        ScopeChannel* c = s->channelAt(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getName().toUtf8(), names[i]);
        EXPECT_EQ(c->channelIndex, i);
        EXPECT_EQ(c->scope, s);
    }
    // The X channel starts on the first entry of its list; Time makes a time buffer.
    ScopeChannel* x = s->channelAt(0);
    if (x->signal == time()) {
        EXPECT_EQ(x->isDefined(), 1);
        EXPECT_NE(cvCast<CVTimePoints>(x->points), nullptr);
    }
}

TEST_F(ScopeTest, ChannelNotifiesInOrderAndFollowsItsSignal)
{
    ScopeChannel* y = scope()->channelAt(1);
    ChannelSpy spy;
    spy.follow(*y);
    ASSERT_EQ(choose(y->signalList, undefined()), 1);
    spy.take();

    // The already chosen signal: nothing.
    ASSERT_EQ(choose(y->signalList, undefined()), 1);
    EXPECT_TRUE(spy.take().empty());

    ASSERT_EQ(choose(y->signalList, axial), 1);
    EXPECT_EQ(spy.take(), (Seen{"refresh 0", "points", "channel", "refresh 1"}));
    EXPECT_EQ(y->isDefined(), 1);
    ASSERT_NE(y->points, nullptr);
    EXPECT_EQ(cvCast<CVTimePoints>(y->points), nullptr);
    ASSERT_NE(y->rangeCopy, nullptr);
    EXPECT_EQ(y->rangeCopy->getParmName().toUtf8(), "Axial");
    EXPECT_FLOAT_EQ(y->rangeCopy->getMaximum(), 10.0f);
    EXPECT_FLOAT_EQ(y->points->getYMaximum(), 10.0f);

    // A full-scale change reaches the copy and re-configures the scope.
    axial->fullScaleRange.setLimits(-20.0f, 20.0f);
    Seen seen = spy.take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "refresh 0");
    EXPECT_EQ(seen.back(), "refresh 1");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "channel"), seen.end());
    EXPECT_FLOAT_EQ(y->rangeCopy->getMaximum(), 20.0f);

    // A rename renames the copy.
    Text renamed(u"Load");
    axial->getNameParm().puts(renamed);
    EXPECT_EQ(y->rangeCopy->getParmName().toUtf8(), "Load");
    seen = spy.take();
    EXPECT_NE(std::find(seen.begin(), seen.end(), "channel"), seen.end());

    // Undefined after a real signal: buffer and copy go, no points change.
    ASSERT_EQ(choose(y->signalList, undefined()), 1);
    EXPECT_EQ(spy.take(), (Seen{"refresh 0", "channel", "refresh 1"}));
    EXPECT_EQ(y->isDefined(), 0);
    EXPECT_EQ(y->points, nullptr);
    EXPECT_EQ(y->rangeCopy, nullptr);

    // The signal going out of use leaves the channel undefined.
    ASSERT_EQ(choose(y->signalList, torque), 1);
    spy.take();
    torque->setDefined(0);
    EXPECT_EQ(y->signal, nullptr);
    EXPECT_EQ(y->isDefined(), 0);
    EXPECT_EQ(y->points, nullptr);
    Seen gone = spy.take();
    EXPECT_NE(std::find(gone.begin(), gone.end(), "channel"), gone.end());
    spy.leave(*y);
}

TEST_F(ScopeTest, TimeChannelFollowsTheTraceTimeWithoutAChannelChange)
{
    CvScope* s = scope();
    ScopeChannel* x = s->channelAt(0);
    ASSERT_NE(time(), nullptr);
    ASSERT_EQ(choose(x->signalList, axial), 1);
    ASSERT_EQ(choose(x->signalList, time()), 1);
    ASSERT_NE(cvCast<CVTimePoints>(x->points), nullptr);
    ChannelSpy spy;
    spy.follow(*x);
    MStatus status;
    ASSERT_EQ(s->traceTimeNumber.setValue(20.0f, &status), 1);
    EXPECT_FLOAT_EQ(s->traceTime, 20.0f);
    EXPECT_FLOAT_EQ(s->timeAxisRange.getMaximum(), 20.0f);
    EXPECT_FLOAT_EQ(x->rangeCopy->getMaximum(), 20.0f);
    const Seen seen = spy.take();
    EXPECT_EQ(std::find(seen.begin(), seen.end(), "channel"), seen.end());
    spy.leave(*x);
}

TEST_F(ScopeTest, ScopeIsDefinedWhileEnabledWithTwoDefinedChannels)
{
    CvScope* s = scope();
    ASSERT_EQ(choose(s->channelAt(0)->signalList, axial), 1);
    ASSERT_EQ(choose(s->channelAt(1)->signalList, undefined()), 1);
    ASSERT_EQ(choose(s->channelAt(2)->signalList, undefined()), 1);
    EXPECT_EQ(s->definedChannelCount, 1);
    EXPECT_EQ(s->isDefined(), 0);
    ASSERT_EQ(choose(s->channelAt(1)->signalList, torque), 1);
    EXPECT_EQ(s->definedChannelCount, 2);
    EXPECT_EQ(s->isDefined(), 1);
    EXPECT_GE(system->scopeValidList->getIndexOfItem(s), 0);
    MStatus status;
    ASSERT_EQ(s->enableState.setState(0, &status), 1);
    EXPECT_EQ(s->isDefined(), 0);
    EXPECT_LT(system->scopeValidList->getIndexOfItem(s), 0);
    ASSERT_EQ(s->enableState.setState(1, &status), 1);
    EXPECT_EQ(s->isDefined(), 1);
}

TEST_F(ScopeTest, ScopeIsSavedAndReadBackStopped)
{
    CvScope* s = scope();
    ASSERT_EQ(choose(s->channelAt(0)->signalList, axial), 1);
    ASSERT_EQ(choose(s->channelAt(1)->signalList, torque), 1);
    MStatus status;
    ASSERT_EQ(s->colorChoices[CvScope::GraphBackground].setSelectedIndex(3, &status), 1);
    ASSERT_EQ(s->traceTimeNumber.setValue(30.0f, &status), 1);
    s->runState = CvScope::Running;
    std::unique_ptr<System> read = writtenAndRead(*system);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->isEqual(system.get()), 1);
    auto* r = cvCast<CvScope>(read->scopeList->getItemAt(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->isEqual(s), 1);
    EXPECT_EQ(r->runState, CvScope::Stopped);
    EXPECT_EQ(*r->getGraphBackgroundColor(), 3);
    EXPECT_FLOAT_EQ(r->traceTime, 30.0f);
    EXPECT_FLOAT_EQ(r->traceTimeRange.getMaximum(), 9000.0f);
    EXPECT_EQ(r->isDefined(), 1);
    EXPECT_EQ(r->definedChannelCount, 2);
    ASSERT_EQ(r->channelList->getCount(), 3);
    ScopeChannel* y1 = r->channelAt(1);
    ASSERT_NE(y1, nullptr);
    ASSERT_NE(y1->signal, nullptr);
    EXPECT_EQ(y1->signal->getName().toUtf8(), "Torque");
    EXPECT_NE(y1->points, nullptr);
    EXPECT_EQ(y1->scope, r);
    // Two scopes that differ only in their trace time are equal.
    s->traceTime = 12.0f;
    EXPECT_EQ(r->isEqual(s), 1);
}

TEST_F(ScopeTest, SamplingFollowsTraceTimeRefreshTimeAndUpdateRate)
{
    CvScope* s = scope();
    struct Case
    {
        const char* what;
        float T, R, U;
        long mode;
        long kind;
        int N;
        float P;
        int bufferPoints;
        int drpCount;
    } cases[] = {
        {"defaults", 10.0f, 1.0f, 1000.0f, 0, 1, 128, 0.078125f, 12, 128},
        {"T = R = 1 continuous", 1.0f, 1.0f, 1000.0f, 1, 0, 128, 0.0078125f, 128, -1},
        {"T = 20, R = 30", 20.0f, 30.0f, 1000.0f, 1, 0, 1024, 20.0f / 1024.0f, 1024, -1},
        {"T = 9000, R = 0.5", 9000.0f, 0.5f, 1000.0f, 1, 1, 18000, 0.5f, 1, -1},
        {"U = 500, T = 0.1", 0.1f, 0.5f, 500.0f, 0, 0, 24, 0.004f, 24, 24},
        {"U = 500, T = 0.01", 0.01f, 0.5f, 500.0f, 0, 0, 2, 0.004f, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->traceTime = c.T;
        s->refreshTime = c.R;
        s->sweepMode = c.mode;
        system->currentRate = c.U;
        int bufferPoints = 0, blockFlag = -1, drpCount = 0;
        EXPECT_EQ(s->computeSampling(&bufferPoints, &blockFlag, &drpCount), 1);
        EXPECT_EQ(s->acquisitionKind, c.kind);
        EXPECT_EQ(blockFlag, c.kind == 0 ? 1 : 0);
        EXPECT_EQ(s->pointCount, c.N);
        EXPECT_FLOAT_EQ(s->pointCountRange.getMaximum(), static_cast<float>(c.N));
        EXPECT_FLOAT_EQ(s->samplePeriod, c.P);
        EXPECT_EQ(bufferPoints, c.bufferPoints);
        EXPECT_EQ(drpCount, c.drpCount);
    }
}

TEST_F(ScopeTest, RunningScopeDeliversPointsToItsChannels)
{
    CvScope* s = scope();
    ASSERT_NO_FATAL_FAILURE(watchBothInputsOnTheController(s, 2.0f));
    MStatus status;
    hold(torque, -2.0f);
    krm_test::clearJournal();
    krm_test::SteppedTime stepped;
    ASSERT_EQ(s->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(s->runState, CvScope::Running);
    EXPECT_EQ(countOf(calls("BufConnect"), "BufConnect"), 2);
    ASSERT_EQ(calls("BufAllocate").size(), 1u);
    EXPECT_EQ(calls("BufAllocate")[0], "BufAllocate(1, " + std::to_string(s->pointCount) + ", 275)");

    // The acquisition ends after its trace time: its points go into both channels and
    // the scope stops.
    krm_test::stepTime(1.1);
    system->dispatch->dispatchEvent(277);
    ScopeChannel* x = s->channelAt(0);
    ScopeChannel* y1 = s->channelAt(1);
    ASSERT_NE(x->points, nullptr);
    ASSERT_NE(y1->points, nullptr);
    EXPECT_EQ(x->points->getCount(), s->pointCount);
    EXPECT_EQ(y1->points->getCount(), s->pointCount);
    EXPECT_FLOAT_EQ(x->points->getY(0), 4.5f);
    EXPECT_FLOAT_EQ(y1->points->getY(s->pointCount - 1), -2.0f);
    EXPECT_EQ(s->runState, CvScope::Stopped);

    // After a release a late buffer event appends nothing.
    ASSERT_EQ(s->setState(CvScope::Running, &status), 1);
    s->reset();
    s->release();
    EXPECT_EQ(s->closing, 1);
    s->bufferCB(275);
    s->drpDoneCB(277);
    EXPECT_EQ(x->points->getCount(), 0);
    system->dispatch->dispatchEvent(279);
    EXPECT_EQ(s->closing, 0);
    s->setState(CvScope::Stopped, nullptr);
}

// A setting changed on a running continuous scope gives its buffer back and takes a
// new one; a refresh that falls before the old buffer's last events have passed reads
// nothing, and the refreshes after it carry on with the new buffer.
TEST_F(ScopeTest, ARefreshBeforeTheOldBuffersEventsHavePassedDoesNotEndTheRefreshes)
{
    CvScope* s = scope();
    MStatus status;
    ASSERT_EQ(s->sweepModeList.setSelectedName(Text::resource(10006), &status), 1);
    ASSERT_NO_FATAL_FAILURE(watchBothInputsOnTheController(s, 1.0f));
    VTestClock clock;
    krm_test::SteppedTime stepped;
    ASSERT_EQ(s->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(s->acquisitionKind, 0) << "a continuous scope refreshes on its timer";

    ASSERT_EQ(s->refreshTimeNumber.setValue(2.0f, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(s->runState, CvScope::Running);
    ASSERT_EQ(s->closing, 1) << "the old buffer's closing marker is still on its way";
    krm_test::clearJournal();
    krm_test::stepTime(2.0);
    clock.advance(2000);
    EXPECT_TRUE(calls("BufGetData").empty()) << "the refresh before the marker reads nothing";

    system->dispatch->dispatchEvent(279);
    ASSERT_EQ(s->closing, 0);
    krm_test::stepTime(2.0);
    clock.advance(2000);
    EXPECT_FALSE(calls("BufGetData").empty()) << "the refreshes ended with the one skipped";
    ScopeChannel* x = s->channelAt(0);
    ASSERT_NE(x->points, nullptr);
    ASSERT_GT(x->points->getCount(), 0);
    EXPECT_FLOAT_EQ(x->points->getY(x->points->getCount() - 1), 4.5f);
    s->setState(CvScope::Stopped, nullptr);
}

// A streaming sweep whose buffer events reach the scope late (the program's event
// thread busy): the controller's buffer keeps what comes meanwhile, so the trace gets
// every point, each the reading of its own sampling tick, however late the events are
// taken (on time, three sample periods late, more than two refreshes late).
TEST_F(ScopeTest, AStreamingSweepWhoseEventsComeLateLosesNoPoint)
{
    CvScope* s = scope();
    ASSERT_NO_FATAL_FAILURE(watchBothInputsOnTheController(s, 0.5f));
    hold(torque, -2.0f);
    ScopeChannel* x = s->channelAt(0);
    ScopeChannel* y1 = s->channelAt(1);
    krm_test::SteppedTime stepped;
    for (const int lateMs : {0, 50, 1200}) {
        SCOPED_TRACE("events taken " + std::to_string(lateMs) + " ms late");
        // The reading of Axial is the stand's tick since the sweep started, so each
        // point tells when it was taken.
        hold(axial, 0.0f);
        MStatus status;
        ASSERT_EQ(s->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(s->acquisitionKind, 1) << "a trace longer than a refresh streams";
        const int points = s->pointCount;
        ASSERT_GT(points, 8);
        // Each point's tick, the grid starting at the sweep's first tick.
        const double periodMs = 1000.0 * static_cast<double>(s->samplePeriod);
        // The controller's events as the event thread takes them, handed to the
        // scope lateMs later.
        std::deque<std::pair<int, int16_t>> taken;
        const int lastTick = 1000 + lateMs + 200;
        for (int t = 1; t <= lastTick; ++t) {
            hold(axial, static_cast<float>(t));
            krm_test::stepTime(0.001);
            while (krm_test::queuedMessages() > 0) {
                int16_t id = 0, messageStatus = 0;
                MciGetMessage(&id, &messageStatus, nullptr);
                taken.emplace_back(t + lateMs, id);
            }
            while (!taken.empty() && taken.front().first <= t) {
                system->dispatch->dispatchEvent(taken.front().second);
                taken.pop_front();
            }
        }
        EXPECT_EQ(s->runState, CvScope::Stopped) << "the sweep ended by itself";
        ASSERT_NE(x->points, nullptr);
        ASSERT_NE(y1->points, nullptr);
        ASSERT_EQ(x->points->getCount(), points);
        ASSERT_EQ(y1->points->getCount(), points);
        int misplaced = 0;
        for (int k = 0; k < points; ++k)
            if (std::abs(x->points->getY(k) - std::ceil(k * periodMs - 1e-6)) > 1.0) {
                if (++misplaced <= 3)
                    ADD_FAILURE() << "point " << k << " read at tick " << x->points->getY(k) << ", taken at "
                                  << std::ceil(k * periodMs - 1e-6);
            }
        EXPECT_EQ(misplaced, 0);
        EXPECT_FLOAT_EQ(y1->points->getY(points - 1), -2.0f);
        s->setState(CvScope::Stopped, nullptr);
    }
}

TEST_F(ScopeTest, RefusedTraceTimeRestoresBothValues)
{
    CvScope* s = scope();
    ASSERT_EQ(choose(s->channelAt(0)->signalList, axial), 1);
    ASSERT_EQ(choose(s->channelAt(1)->signalList, torque), 1);
    realController();
    MStatus status;
    ASSERT_EQ(s->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();
    krm_test::injectStatus("BufAllocate", 1083);
    EXPECT_EQ(s->traceTimeNumber.setValue(20.0f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1342);
    EXPECT_FLOAT_EQ(s->traceTime, 10.0f);
    EXPECT_FLOAT_EQ(s->traceTimeNumber.getValue(), 10.0f);
    EXPECT_FLOAT_EQ(s->timeAxisRange.getMaximum(), 10.0f);
    // A scope that could not re-allocate is left stopped.
    EXPECT_EQ(s->runState, CvScope::Stopped);

    // A failed Run leaves it stopped with 1343.
    krm_test::injectStatus("DrpStart", 1060);
    EXPECT_EQ(s->setState(CvScope::Running, &status), 0);
    EXPECT_EQ(status.getNumber(), 1343);
    EXPECT_EQ(s->runState, CvScope::Stopped);
}

TEST_F(ScopeTest, AChannelLeavesTheSignalItFollowsWhateverItsDefinedStateSays)
{
    // A damaged record can read a channel as not defined while naming a real signal:
    // the channel follows that signal all the same, and must leave it when it goes,
    // or the signal's next change calls into a deleted channel (found by the
    // sanitizers).
    Text name(u"Spare");
    auto* channel = new ScopeChannel(0, system.get(), scope(), 1, &name);
    ASSERT_EQ(choose(channel->signalList, torque), 1);
    ASSERT_EQ(channel->isDefined(), 1);
    channel->setDefined(0);
    channel->deleteSelf();
    torque->fullScaleRange.setLimits(-20.0f, 20.0f);
    Text renamed(u"Twist");
    torque->getNameParm().puts(renamed);
    torque->setDefined(0);
    EXPECT_EQ(torque->isDefined(), 0);
}

TEST_F(ScopeTest, AChannelWhoseScopeGoesFirstLetsGoOfItsTimeAxis)
{
    // A damaged file can name, as a channel's scope, another scope than the one that
    // holds it. When that scope goes first, the channel must not keep its time axis
    // or point count (the sanitizers found the deleted range used afterwards).
    auto* other = new CvScope(system.get(), 2);
    Text name(u"Spare");
    auto* channel = new ScopeChannel(0, system.get(), other, 0, &name);
    ASSERT_EQ(choose(channel->signalList, time()), 1);
    ASSERT_NE(channel->points, nullptr);
    other->deleteSelf();
    EXPECT_EQ(channel->scope, nullptr);
    EXPECT_EQ(channel->points, nullptr);
    ASSERT_EQ(choose(channel->signalList, axial), 1);
    channel->deleteSelf();
}

// A setting changed on a scope that ran gives its reduction and buffer back to the
// controller; each of the calls that do so refused in turn: what can be closed is,
// and what the controller keeps is told, never left behind unsaid.
TEST_F(ScopeTest, AReleaseTheControllerRefusesClosesWhatItCanAndTellsTheRest)
{
    struct Case
    {
        const char* refused;
        int kept; // the controller's handles the refusal leaves behind
    } cases[] = {{"DrpStop", 0}, {"DrpClose", 1}, {"BufClose", 1}};
    float trace = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        CvScope* s = scope();
        KRMObject::programRunMode = KRMObject::TotalSim;
        ASSERT_NO_FATAL_FAILURE(watchBothInputsOnTheController(s, 2.0f));
        const int handlesBefore = krm_test::liveHandles();
        MStatus status;
        ASSERT_EQ(s->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(s->setState(CvScope::Stopped, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(krm_test::liveHandles(), handlesBefore + 2);
        ScriptedOperator op;
        if (c.kept)
            op.expect(MessageAnswer::Ok,
                      Text(u"Error in releasing the scope's controller resources (controller error 1061)"));
        krm_test::injectStatus(c.refused, 1061, true);
        trace += 1.0f;
        EXPECT_EQ(s->traceTimeNumber.setValue(trace, &status), 1) << status.displayText().toUtf8();
        krm_test::clearInjections();
        EXPECT_FLOAT_EQ(s->traceTime, trace);
        EXPECT_EQ(s->drpHandle, 0);
        EXPECT_EQ(s->bufferHandle, 0);
        EXPECT_EQ(krm_test::liveHandles(), handlesBefore + c.kept);
        EXPECT_EQ(op.messages().size(), c.kept ? 1u : 0u);
    }
}

// A calculation without a value leaves a gap in its trace where its points would be,
// not the numbers the controller's buffer carries for it; with a value again its
// points come back.
TEST_F(ScopeTest, ACalculationWithoutAValueLeavesAGapInItsTrace)
{
    CalculatedInput* calculation = nullptr;
    for (int i = 0; i < system->inputHardwareList->getCount() && !calculation; ++i) {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(i));
        GenList* types = slot ? slot->getTypeList().getList() : nullptr;
        if (types && types->getIndexOfName(Text(u"Calculation")) >= 0) {
            MStatus status;
            ASSERT_EQ(slot->getTypeList().setSelectedName(Text(u"Calculation"), &status), 1);
            calculation = cvCast<CalculatedInput>(slot->getHeldSignal());
        }
    }
    ASSERT_NE(calculation, nullptr);
    MStatus status;
    Text equation(u"{Axial} * 2");
    ASSERT_EQ(calculation->setEquation(equation, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(calculation->isDefined(), 1);
    CvScope* s = scope();
    ASSERT_EQ(choose(s->channelAt(0)->signalList, axial), 1);
    ASSERT_EQ(choose(s->channelAt(1)->signalList, calculation), 1);
    ASSERT_EQ(choose(s->channelAt(2)->signalList, undefined()), 1);
    ASSERT_EQ(s->refreshTimeNumber.setValue(2.0f, &status), 1);
    ASSERT_EQ(s->traceTimeNumber.setValue(1.0f, &status), 1);
    realController();
    system->currentRate = 1000.0f;
    hold(axial, 4.5f);
    hold(calculation, 9.0f);
    krm_test::SteppedTime stepped;
    ScopeChannel* x = s->channelAt(0);
    ScopeChannel* y1 = s->channelAt(1);
    auto acquire = [&] {
        ASSERT_EQ(s->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();
        krm_test::stepTime(1.1);
        system->dispatch->dispatchEvent(277);
        ASSERT_NE(y1->points, nullptr);
        ASSERT_EQ(y1->points->getCount(), s->pointCount);
        ASSERT_GT(s->pointCount, 0);
    };
    {
        ScriptedOperator op;
        op.expect(MessageAnswer::Ok, Text(u"Error mathematical error in equation"));
        calculation->setCurrentValue(std::numeric_limits<float>::quiet_NaN());
    }
    ASSERT_FALSE(calculation->hasValue());
    ASSERT_NO_FATAL_FAILURE(acquire());
    for (int i = 0; i < s->pointCount; ++i)
        ASSERT_TRUE(std::isnan(y1->points->getY(i))) << "point " << i;
    EXPECT_FLOAT_EQ(x->points->getY(0), 4.5f) << "the other channels keep their points";

    calculation->setCurrentValue(9.0f);
    ASSERT_TRUE(calculation->hasValue());
    ASSERT_NO_FATAL_FAILURE(acquire());
    EXPECT_FLOAT_EQ(y1->points->getY(0), 9.0f);
    EXPECT_FLOAT_EQ(y1->points->getY(s->pointCount - 1), 9.0f);
    s->setState(CvScope::Stopped, nullptr);
}
