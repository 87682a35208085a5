// The scope's point buffers: the rolling window of a measured signal and the time
// buffer whose values are computed from the time axis.

#include "displays/CVPoints.h"
#include "displays/CVTimePoints.h"
#include "platform/parameters/Range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

std::vector<float> counting(int from, int n)
{
    std::vector<float> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), static_cast<float>(from));
    return v;
}

std::vector<float> held(const XYData& data)
{
    std::vector<float> out;
    for (int i = 0; i < data.getCount(); ++i)
        out.push_back(data.getY(i));
    return out;
}

} // namespace

TEST(PointBuffers, AppendKeepsTheNewestPointsOfTheCapacity)
{
    struct Case
    {
        const char* what;
        std::vector<int> appends; // sizes, values counting on from 1
        int count;
        float oldest;
        float newest;
    } cases[] = {
        {"nothing for n = 0", {0}, 0, 0.0f, 0.0f},
        {"nothing for a negative n", {-5}, 0, 0.0f, 0.0f},
        {"exactly full: old then new", {6, 4}, 10, 1.0f, 10.0f},
        {"n above the capacity keeps the last values", {3, 25}, 10, 19.0f, 28.0f},
        {"rolling", {7, 7}, 10, 5.0f, 14.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Range x(0.0f, 10.0f);
        Range y(-100.0f, 100.0f);
        CVPoints points(x, y);
        int next = 1;
        for (int n : c.appends) {
            const std::vector<float> src = counting(next, n > 0 ? n : 1);
            points.append(src.data(), n);
            if (n > 0)
                next += n;
        }
        EXPECT_EQ(points.getCount(), c.count);
        if (c.count > 0) {
            EXPECT_FLOAT_EQ(points.getY(0), c.oldest);
            EXPECT_FLOAT_EQ(points.getY(c.count - 1), c.newest);
            // Consecutive values: nothing lost in between.
            const std::vector<float> v = held(points);
            for (std::size_t i = 1; i < v.size(); ++i)
                EXPECT_FLOAT_EQ(v[i], v[i - 1] + 1.0f);
        }
    }

    // Three appends of 400 into 1024: the oldest 176 were dropped.
    Range x(0.0f, 1024.0f);
    Range y(-1e6f, 1e6f);
    CVPoints points(x, y);
    for (int k = 0; k < 3; ++k) {
        const std::vector<float> src = counting(1 + 400 * k, 400);
        points.append(src.data(), 400);
    }
    EXPECT_EQ(points.getCount(), 1024);
    EXPECT_FLOAT_EQ(points.getY(0), 177.0f);
}

TEST(PointBuffers, QueriesAreGuardedAtTheEnds)
{
    Range x(0.0f, 512.0f);
    Range y(-5.0f, 5.0f);
    CVPoints points(x, y);
    // Empty: the first value (0.0 after clear).
    EXPECT_FLOAT_EQ(points.getY(0), 0.0f);
    EXPECT_FLOAT_EQ(points.getY(-3), 0.0f);
    const std::vector<float> src = {0.5f, 1.5f, 2.5f, 3.5f, 4.0f, -1.0f, -2.0f, 0.0f, 1.0f, 2.0f};
    points.append(src.data(), 10);
    EXPECT_FLOAT_EQ(points.getY(5000), 2.0f);
    EXPECT_FLOAT_EQ(points.getY(-1), 0.5f);
    EXPECT_FLOAT_EQ(points.getYAt(2.9f), 2.5f);
    EXPECT_FLOAT_EQ(points.getYAt(-0.5f), 0.5f);

    float y1 = 99.0f, y2 = 99.0f;
    EXPECT_EQ(points.getValuePair(0.0f, 9.0f, &y1, &y2), 1);
    EXPECT_FLOAT_EQ(y1, 0.5f);
    EXPECT_FLOAT_EQ(y2, 2.0f);
    y1 = y2 = 99.0f;
    EXPECT_EQ(points.getValuePair(0.0f, 10.0f, &y1, &y2), 0);
    EXPECT_FLOAT_EQ(y1, 99.0f);
    EXPECT_FLOAT_EQ(y2, 99.0f);
    EXPECT_EQ(points.getValuePair(std::nanf(""), 3.0f, &y1, &y2), 0);
    // The first value against the minimum only, the second against the maximum only.
    const std::vector<float> high = {7.0f, 1.0f};
    points.clear();
    points.append(high.data(), 2);
    EXPECT_EQ(points.getValuePair(0.0f, 1.0f, &y1, &y2), 1);

    // A new point count replaces the array and empties it.
    x.setMaximum(1024.0f);
    EXPECT_EQ(points.getCapacity(), 1024);
    EXPECT_EQ(points.getCount(), 0);

    // A zero capacity answers 0.0 without reading past the array.
    Range none(0.0f, 0.0f);
    CVPoints empty(none, y);
    EXPECT_EQ(empty.getCapacity(), 0);
    EXPECT_FLOAT_EQ(empty.getY(3), 0.0f);
    EXPECT_FLOAT_EQ(empty.getYAt(1.5f), 0.0f);
}

TEST(PointBuffers, TimeBufferHoldsTheTimesAndOnlyCounts)
{
    Range x(0.0f, 4.0f);
    Range axis(0.0f, 10.0f);
    CVTimePoints times(x, axis);
    ASSERT_EQ(times.getCapacity(), 4);
    const float expected[] = {0.0f, 2.5f, 5.0f, 7.5f};
    const std::vector<float> ignored(10, 99.0f);
    times.append(ignored.data(), 10);
    EXPECT_EQ(times.getCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(times.getY(i), expected[i]) << i;
    times.clear();
    EXPECT_EQ(times.getCount(), 0);
    times.append(nullptr, 3);
    EXPECT_EQ(times.getCount(), 3);
    EXPECT_FLOAT_EQ(times.getY(2), 5.0f);

    // A new trace time re-computes the times; a new point count too.
    axis.setMaximum(20.0f);
    times.append(nullptr, 4);
    EXPECT_FLOAT_EQ(times.getY(1), 5.0f);
    x.setMaximum(8.0f);
    EXPECT_EQ(times.getCapacity(), 8);
    EXPECT_EQ(times.getCount(), 0);
    times.append(nullptr, 8);
    EXPECT_FLOAT_EQ(times.getY(7), 17.5f);
}
