#include "platform/controller/AutoTuner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

// A ramp that starts late: travel = slope (t - lag) past the lag, nothing before.
void lateRamp(double slope, double lag, double seconds, double tick, std::vector<double>& times,
              std::vector<double>& travel)
{
    times.clear();
    travel.clear();
    for (double t = tick; t <= seconds + 1e-12; t += tick) {
        times.push_back(t);
        travel.push_back(t > lag ? slope * (t - lag) : 0.0);
    }
}

// The step response of the loop the controller closes on a valve with a first-order lag
// and an actuator that integrates it: the error sampled at each tick, P and the summed
// integral held over the tick; the plant integrated here in small Runge-Kutta steps.
struct Loop
{
    double overshoot = 0.0, settling = 0.0; // of the step; s into the 1 % band for good
};

Loop closeLoop(double p, double i, double gain, double lag, double tick)
{
    Loop out;
    double y = 0.0, s = 0.0, integral = 0.0, peak = 0.0;
    const int inner = 50;
    const double dt = tick / inner;
    const long ticks = static_cast<long>(std::ceil(3.0 / tick));
    for (long k = 0; k < ticks; ++k) {
        const double e = 1.0 - y;
        integral += e * tick;
        const double u = p * e + i * integral;
        for (int n = 0; n < inner; ++n) {
            auto rate = [&](double sv) { return (u - sv) / lag; };
            const double k1 = rate(s), k2 = rate(s + dt / 2 * k1), k3 = rate(s + dt / 2 * k2), k4 = rate(s + dt * k3);
            const double s1 = s + dt / 2 * k1, s2 = s + dt / 2 * k2, s3 = s + dt * k3;
            y += dt / 6 * gain * (s + 2 * s1 + 2 * s2 + s3);
            s += dt / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        }
        peak = std::max(peak, y);
        if (std::abs(y - 1.0) > 0.01)
            out.settling = (k + 1) * tick;
    }
    out.overshoot = peak - 1.0;
    return out;
}

// A run's record from a valve with a first-order lag: travel = slope (t - lag (1 - e^(-t/lag))).
void lagRamp(double slope, double lag, double seconds, double tick, std::vector<double>& times,
             std::vector<double>& travel)
{
    times.clear();
    travel.clear();
    for (long k = 1; k * tick <= seconds + 1e-12; ++k) {
        const double t = k * tick;
        times.push_back(t);
        travel.push_back(slope * (t + lag * std::expm1(-t / lag)));
    }
}

} // namespace

TEST(AutoTunerDerive, ProposedLoopIsCriticallyDampedAndItsIntegralSettlesWithinTwiceItsTime)
{
    // drive 0.02 of full valve, full scale 50: a slope of 4 units/s is 4 full scales/s
    // at a full valve.
    const struct
    {
        double slope, lag, tick;
    } cases[] = {{4.0, 0.005, 0.001}, {8.0, 0.005, 0.001}, {4.0, 0.001, 0.002}, {4.0, 0.001, 0.0002},
                 {4.0, 0.020, 0.002}, {4.0, 0.020, 0.0002}};
    for (const auto& c : cases) {
        std::ostringstream what;
        what << c.slope << " units/s, " << c.lag * 1000.0 << " ms lag, " << c.tick * 1000.0 << " ms ticks";
        std::vector<double> times, travel;
        lagRamp(c.slope, c.lag, 0.3, c.tick, times, travel);
        const AutoTuner::Proposal p = AutoTuner::derive(times, travel, 0.02, 50.0);
        ASSERT_EQ(p.code, AutoTuner::Done) << what.str();
        EXPECT_EQ(p.gains[2], 0.0f);
        EXPECT_EQ(p.gains[3], 0.0f);
        const double gain = c.slope / 50.0 / 0.02;
        // Nearly critically damped, the half tick the output is held counted (it is as
        // long as the valve's lag in the third case).
        const Loop alone = closeLoop(p.gains[0], 0.0, gain, c.lag, c.tick);
        const Loop both = closeLoop(p.gains[0], p.gains[1], gain, c.lag, c.tick);
        EXPECT_LT(alone.overshoot, 0.005) << what.str();
        EXPECT_GT(p.gains[1], 0.0f) << what.str();
        EXPECT_LT(both.overshoot, 0.01) << what.str();
        EXPECT_LE(both.settling, 2.0 * alone.settling) << what.str();
    }
    // Twice the plant's gain, half the P and I.
    std::vector<double> times, travel;
    lagRamp(4.0, 0.005, 0.3, 0.001, times, travel);
    const AutoTuner::Proposal slow = AutoTuner::derive(times, travel, 0.02, 50.0);
    lagRamp(8.0, 0.005, 0.3, 0.001, times, travel);
    const AutoTuner::Proposal fast = AutoTuner::derive(times, travel, 0.02, 50.0);
    EXPECT_NEAR(fast.gains[0], slow.gains[0] / 2.0f, slow.gains[0] * 0.01f);
    EXPECT_NEAR(fast.gains[1], slow.gains[1] / 2.0f, slow.gains[1] * 0.05f);
}

TEST(AutoTunerDerive, ResponsesItCannotTuneFromGiveTheirCodes)
{
    const struct
    {
        const char* what;
        double slope;
        int code;
    } cases[] = {{"no movement", 0.0, AutoTuner::NoResponse},
                 {"noise-sized movement", 0.05, AutoTuner::NoResponse},
                 {"against the valve", -4.0, AutoTuner::Polarity}};
    for (const auto& c : cases) {
        std::vector<double> times, travel;
        lateRamp(c.slope, 0.005, 0.2, 0.001, times, travel);
        EXPECT_EQ(AutoTuner::derive(times, travel, 0.02, 50.0).code, c.code) << c.what;
    }
    EXPECT_EQ(AutoTuner::derive({0.001, 0.002}, {0.0, 1.0}, 0.02, 50.0).code, AutoTuner::NoResponse)
        << "too few samples";
}

TEST(AutoTunerRun, OpensTowardTheFartherLevelAndStopsHalfWay)
{
    AutoTuner tuner;
    tuner.start(0.0, -1.0, 5.0, 50.0, true);
    EXPECT_EQ(tuner.tick(0.01, 0.0), AutoTuner::Step::Nothing) << "holding still first";
    ASSERT_EQ(tuner.tick(AutoTuner::kSettle, 0.0), AutoTuner::Step::OpenValve);
    EXPECT_GT(tuner.valveDrive(), 0.0) << "5 is farther than -1";
    double t = AutoTuner::kSettle, x = 0.0;
    AutoTuner::Step step = AutoTuner::Step::Nothing;
    while (step == AutoTuner::Step::Nothing && t < 5.0) {
        t += 0.001;
        x += 4.0 * 0.001;
        step = tuner.tick(t, x);
    }
    EXPECT_EQ(step, AutoTuner::Step::ReleaseValve);
    EXPECT_NEAR(x, 2.5, 0.01) << "half the way to the level";
    EXPECT_FALSE(tuner.running());
    EXPECT_EQ(tuner.proposal().code, AutoTuner::Done);
    EXPECT_FALSE(tuner.stop()) << "nothing to give back after the end";
}

TEST(AutoTunerRun, StopsAtOnceWhereTheActuatorStallsOrMovesAgainstTheValve)
{
    // Full scale 50, levels -5 and 5: half the way is 5 units off. The travel after the
    // valve opens (behind a 5 ms valve), and the P of a run that keeps its first speed
    // (4 units/s) throughout.
    const struct
    {
        const char* what;
        double (*travel)(double t);
        int code;
        double within; // s after the valve opened
    } cases[] = {
        {"slowing to a stall in 0.4 s",
         [](double t) { return t < 0.4 ? 4.0 * (t + 0.005 * std::expm1(-t / 0.005) - t * t / 0.8) : 0.78; },
         AutoTuner::Done, 0.2},
        {"against the valve", [](double t) { return -4.0 * t; }, AutoTuner::Polarity, 0.1},
    };
    auto run = [](double (*travel)(double), double& released) {
        AutoTuner tuner;
        tuner.start(0.0, -5.0, 5.0, 50.0, true);
        double t = 0.0;
        AutoTuner::Step step = AutoTuner::Step::Nothing;
        while (step != AutoTuner::Step::OpenValve && t < 1.0)
            step = tuner.tick(t += 0.001, 0.0);
        const double opened = t;
        while (tuner.running() && t < 5.0) {
            t += 0.001;
            step = tuner.tick(t, travel(t - opened));
        }
        released = step == AutoTuner::Step::ReleaseValve ? t - opened : -1.0;
        return tuner.proposal();
    };
    double released = 0.0;
    const AutoTuner::Proposal steady = run([](double t) { return 4.0 * (t + 0.005 * std::expm1(-t / 0.005)); }, released);
    ASSERT_EQ(steady.code, AutoTuner::Done);
    for (const auto& c : cases) {
        const AutoTuner::Proposal p = run(c.travel, released);
        EXPECT_EQ(p.code, c.code) << c.what;
        EXPECT_GT(released, 0.0) << c.what << ": the valve given back";
        EXPECT_LT(released, c.within) << c.what;
        if (c.code == AutoTuner::Done) {
            // On the first speed: the mean speed up to the stall would give a P a quarter
            // larger; the slowing's fit leaves the lag a little apart.
            EXPECT_NEAR(p.gains[0], steady.gains[0], steady.gains[0] * 0.1) << c.what << ": tuned on the first speed";
        }
    }
}
