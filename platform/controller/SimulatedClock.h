#pragma once
// The simulated controller's clock: its rate (Rtc, whole periods of the 5 MHz clock)
// and the time of the stand. The program's stand follows the wall clock, advanced
// inside the calls and the message wait (at most kMaxCatchUp of simulated time per
// wake-up; beyond that it skips ahead); with stepped time it moves only when a test
// steps it. Before the stand runs a tick it follows the stored settings (the follow
// hook, when they changed); after each tick the tick hook runs, when there is work for
// it.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"

#include <chrono>
#include <functional>

class SimulatedClock
{
public:
    // tick runs after each controller tick while ticking says there is work for it;
    // follow makes the stand follow the stored settings before it runs, when they changed.
    SimulatedClock(ControllerStore& store, TestStand& stand, std::function<void()> tick,
                   std::function<bool()> ticking, std::function<void()> follow)
        : store_(store), stand_(stand), tick_(std::move(tick)), ticking_(std::move(ticking)),
          follow_(std::move(follow))
    {
    }

    void define();
    // The stand runs at the stored rate.
    void followRateLocked();
    // Runs the stand to the time `to`, at most maxTicks of its ticks.
    void advanceLocked(double to, long maxTicks);
    void followWallClockLocked();
    void useSteppedTimeLocked(bool stepped);
    bool stepped() const { return stepped_; }
    void stepLocked(double seconds);
    // Seconds of wall clock since the controller started.
    double wallSeconds() const;
    void restart();

    // The most simulated time one wake-up runs.
    static constexpr double kMaxCatchUp = 0.25;

private:
    ControllerStore& store_;
    TestStand& stand_;
    std::function<void()> tick_;
    std::function<bool()> ticking_;
    std::function<void()> follow_;
    bool stepped_ = false;
    // Stepped time: where the steps have brought the stand's clock, fractions of a tick
    // included; the stand runs the whole ticks up to it.
    double steppedTo_ = 0.0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
