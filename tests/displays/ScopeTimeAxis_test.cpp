// The scope's time axis is the sampling time: on the controller, a sweep's point k on a
// Time channel stands where the stand took it, k sample periods after the first, and
// not where the trace time shared out over the points would put it.

#include "core/objects/MutexGenList.h"
#include "core/system/SystemDispatch.h"
#include "displays/CVPoints.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "platform/controller/krm.h"
#include "tests/displays/MeterFixture.h"

#include <cmath>
#include <map>
#include <string>

class ScopeTimeAxisTest : public MeterTest
{
protected:
    CvScope* scope() const { return cvCast<CvScope>(system->scopeList->getItemAt(0)); }
};

// X shows Time, Y1 Axial, whose A/D channel (nothing drives it) reads the stand's slow
// sine: its value tells the tick at which the stand took each point. A point is taken
// at the first tick of its sampling time, so its tick lies at most a tick after k × P
// (a tick after it where k × P in single precision falls a hair past a tick).
TEST_F(ScopeTimeAxisTest, EachPointOfTheTimeAxisStandsAtTheTickTheStandTookItAt)
{
    const struct
    {
        const char* what;
        float trace, refresh;
        int rate;
    } cases[] = {
        {"0.1 s at 500 Hz: 24 points 4 ms apart", 0.1f, 0.5f, 500},
        {"0.1 s at 1000 Hz: a point every 2 ms", 0.1f, 0.5f, 1000},
        {"0.1 s at 5000 Hz: 64 points, 7.8 ticks apart", 0.1f, 0.5f, 5000},
        {"0.3 s at 1000 Hz", 0.3f, 1.0f, 1000},
        {"1 s at 1000 Hz: 256 points, a period of no whole ticks", 1.0f, 2.0f, 1000},
    };
    CvScope* s = scope();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(choose(s->channelAt(0)->signalList, cvCast<Signal>(system->timeSignal)), 1);
    ASSERT_EQ(choose(s->channelAt(1)->signalList, axial), 1);
    ASSERT_EQ(choose(s->channelAt(2)->signalList, cvCast<Signal>(system->undefinedSignal)), 1);
    realController();
    krm_test::SteppedTime stepped;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int16_t rateStatus = 0;
        RtcSetRate(c.rate, &rateStatus);
        ASSERT_EQ(rateStatus, 0);
        system->currentRate = static_cast<float>(c.rate);
        MStatus status;
        ASSERT_EQ(s->refreshTimeNumber.setValue(c.refresh, &status), 1);
        ASSERT_EQ(s->traceTimeNumber.setValue(c.trace, &status), 1);
        system->dispatch->dispatchEvent(279); // the released acquisition's last event has passed
        ASSERT_EQ(s->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();

        // The stand's tick times by what Axial read at them, from the sweep's start.
        const double tick = 1.0 / c.rate;
        std::map<float, double> tickOf;
        const double start = krm_test::standTime();
        tickOf[krm_test::reading(axial->channel)] = start;
        while (krm_test::standTime() < start + c.trace + 2 * tick) {
            krm_test::stepTime(tick);
            tickOf.emplace(krm_test::reading(axial->channel), krm_test::standTime());
        }
        system->dispatch->dispatchEvent(277);
        const CVPoints* x = s->channelAt(0)->points;
        const CVPoints* y = s->channelAt(1)->points;
        ASSERT_TRUE(x && y);
        ASSERT_EQ(y->getCount(), s->pointCount);
        ASSERT_EQ(x->getCount(), s->pointCount);
        ASSERT_GT(s->pointCount, 1);
        for (int k = 0; k < s->pointCount; ++k) {
            const auto taken = tickOf.find(y->getY(k));
            ASSERT_NE(taken, tickOf.end()) << "point " << k << " was read at no tick";
            const double since = taken->second - start;
            EXPECT_GE(since - x->getY(k), -1e-6) << "point " << k << " stands after the tick it was taken at";
            EXPECT_LE(since - x->getY(k), tick + 1e-6) << "point " << k << " stands more than a tick before it was taken";
        }
        EXPECT_LE(x->getY(s->pointCount - 1), c.trace) << "the last point within the trace";
        ASSERT_EQ(s->setState(CvScope::Stopped, &status), 1);
    }
}
