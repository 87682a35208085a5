#include "platform/controller/AutoTuner.h"

#include <gtest/gtest.h>

#include <cmath>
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

} // namespace

TEST(AutoTunerDerive, GainsFollowTheVelocityGainAndTheLag)
{
    // drive 0.02 of full valve, full scale 50: slope 4 units/s is 4 full scales/s at a full valve.
    const struct
    {
        double slope, lag, p;
    } cases[] = {{4.0, 0.005, 1.0 / (4.0 * 4.0 * 0.005)},
                 {8.0, 0.005, 1.0 / (4.0 * 8.0 * 0.005)},
                 {4.0, 0.010, 1.0 / (4.0 * 4.0 * 0.010)}};
    for (const auto& c : cases) {
        std::vector<double> times, travel;
        lateRamp(c.slope, c.lag, 0.2, 0.001, times, travel);
        const AutoTuner::Proposal p = AutoTuner::derive(times, travel, 0.02, 50.0);
        ASSERT_EQ(p.code, AutoTuner::Done) << c.slope << " " << c.lag;
        EXPECT_NEAR(p.gains[0], c.p, c.p * 0.02) << c.slope << " " << c.lag;
        EXPECT_NEAR(p.gains[1], c.p / (128.0 * c.lag), c.p / (128.0 * c.lag) * 0.03) << "the slow integral";
        EXPECT_EQ(p.gains[2], 0.0f);
        EXPECT_EQ(p.gains[3], 0.0f);
    }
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
