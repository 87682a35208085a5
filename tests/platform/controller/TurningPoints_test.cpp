#include "platform/controller/TurningPoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TurningPoints fed(float sensitivity, const std::vector<float>& samples)
{
    TurningPoints points(sensitivity);
    for (float s : samples)
        points.add(s);
    return points;
}

} // namespace

TEST(TurningPoints, TheLatestPeakAndValleyNotTheExtremesSinceTheStart)
{
    const TurningPoints points = fed(0.2f, {0, 5, 0, -5, 0, 1, 0, -1, 0});
    EXPECT_FLOAT_EQ(points.peak(), 1.0f);
    EXPECT_FLOAT_EQ(points.valley(), -1.0f);
    EXPECT_FALSE(points.peakIsNewer());
}

TEST(TurningPoints, ARippleBelowTheSensitivityFindsNoTurn)
{
    TurningPoints points(0.5f);
    for (float s : {0.0f, 4.0f, 0.0f, -4.0f, 0.0f})
        points.add(s);
    // A ripple of 0.3 around 0: no new peak or valley.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(points.add(i % 2 ? 0.3f : 0.0f), TurningPoints::Turn::None) << i;
    EXPECT_FLOAT_EQ(points.peak(), 4.0f);
    EXPECT_FLOAT_EQ(points.valley(), -4.0f);
}

TEST(TurningPoints, FollowsADecayingSine)
{
    TurningPoints points(0.05f);
    float amplitude = 0.0f;
    for (int i = 0; i < 4000; ++i) {
        const double t = i * 0.001;
        amplitude = static_cast<float>(10.0 * std::exp(-t / 1.5));
        points.add(amplitude * static_cast<float>(std::sin(2.0 * M_PI * 2.0 * t)));
    }
    // The last peak and valley lie within the last cycle's envelope, not at the start's 10.
    EXPECT_LT(points.peak(), amplitude * 1.3f);
    EXPECT_GT(points.peak(), amplitude * 0.9f);
    EXPECT_GT(points.valley(), -amplitude * 1.3f);
    EXPECT_LT(points.valley(), -amplitude * 0.9f);
}

TEST(TurningPoints, TheFirstSampleIsNoTurnAndTellsEachTurnOnce)
{
    // A signal that first falls: no peak at its start.
    TurningPoints points(1.0f);
    EXPECT_EQ(points.add(0.0f), TurningPoints::Turn::None);
    EXPECT_EQ(points.add(-3.0f), TurningPoints::Turn::None);
    EXPECT_EQ(points.add(-1.5f), TurningPoints::Turn::Valley);
    EXPECT_FLOAT_EQ(points.turnValue(), -3.0f);
    EXPECT_EQ(points.add(-1.0f), TurningPoints::Turn::None);
    EXPECT_EQ(points.add(2.0f), TurningPoints::Turn::None);
    EXPECT_EQ(points.add(0.5f), TurningPoints::Turn::Peak);
    EXPECT_FLOAT_EQ(points.turnValue(), 2.0f);
    // Before a peak was found, the highest sample so far stands for it.
    const TurningPoints still = fed(1.0f, {3.0f});
    EXPECT_FLOAT_EQ(still.peak(), 3.0f);
    EXPECT_FLOAT_EQ(still.valley(), 3.0f);
}
