#include "platform/controller/SimulatedClock.h"

#include "platform/controller/SimulatedCalls.h"

#include <algorithm>
#include <limits>

using namespace simulated;

void SimulatedClock::define()
{
    store_.handlers["RtcSetRate"] = [this](const CallArgs& args) {
        const int32_t rate = intArg(args, 0);
        if (rate < 1 || rate > 10000)
            return ControllerReply::failed(KRM_BAD_ARGUMENT);
        // The rate a whole period of the 5 MHz clock gives.
        store_.props["Rate"] = {kClock / (kClock / rate)};
        return okReply();
    };
    store_.getter("RtcGetRate", "Rate", 0, {int32_t(1000)});
}

void SimulatedClock::followRateLocked()
{
    stand_.setRate(C::toInt(store_.prop("Rate", {}, {int32_t(1000)})[0]));
}

void SimulatedClock::advanceLocked(double to, long maxTicks)
{
    // Settings changed since the stand last ran: the stored rate tells whether a tick is
    // due, and the stand follows them all before one runs.
    if (store_.standDirty)
        followRateLocked();
    if (stand_.ticksTo(to) < 1)
        return;
    if (store_.standDirty && follow_)
        follow_();
    if (!ticking_ || !ticking_())
        stand_.advanceTo(to, maxTicks);
    else
        stand_.advanceTo(to, maxTicks, tick_);
}

void SimulatedClock::followWallClockLocked()
{
    advanceLocked(wallSeconds(), std::max(1L, static_cast<long>(stand_.rate() * kMaxCatchUp)));
}

double SimulatedClock::wallSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SimulatedClock::useSteppedTimeLocked(bool stepped)
{
    if (stepped_ && !stepped) // the wall clock takes over from the stand's time
        start_ = std::chrono::steady_clock::now() -
                 std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(stand_.time()));
    if (stepped && !stepped_)
        steppedTo_ = stand_.time();
    stepped_ = stepped;
}

void SimulatedClock::stepLocked(double seconds)
{
    if (!(seconds > 0.0))
        return;
    // The steps add up: what is left of a tick carries over to the next step.
    steppedTo_ = std::max(steppedTo_, stand_.time()) + seconds;
    advanceLocked(steppedTo_, std::numeric_limits<long>::max());
}

void SimulatedClock::restart()
{
    start_ = std::chrono::steady_clock::now();
    steppedTo_ = 0.0;
}
