#include "platform/parameters/Range.h"
#include "platform/parameters/SubRange.h"
#include "platform/parameters/XYData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

namespace {

// A series over 1024 points with values between -10 and 10, as a scope
// channel makes one.
class XYDataTest : public ::testing::Test
{
protected:
    Range x{0.0f, 1024.0f};
    Range y{-10.0f, 10.0f};
    XYData data{x, y};

    // 0, 1, 2, ... n - 1 shifted by `first`.
    static std::vector<float> ramp(int n, float first = 0.0f)
    {
        std::vector<float> v(static_cast<size_t>(n));
        std::iota(v.begin(), v.end(), first);
        return v;
    }
};

TEST_F(XYDataTest, LeavesConstructionSizedToTheXRangeAndEmpty)
{
    EXPECT_EQ(data.getCapacity(), 1024);
    EXPECT_EQ(data.getCount(), 0);
    EXPECT_EQ(data.getY(0), 0.0f);
    EXPECT_EQ(data.getY(-3), 0.0f);
    EXPECT_EQ(data.getYMinimum(), -10.0f);
    EXPECT_EQ(data.getYMaximum(), 10.0f);
    EXPECT_EQ(data.getYSubRange()->getParentRange(), &y);
    EXPECT_EQ(data.getXSubRange()->getParentRange(), &x);
    float lo = 0.0f, hi = 0.0f;
    EXPECT_EQ(data.getYExtremes(lo, hi), 0);

    XYData none; // made by the class registry: no ranges, no values
    EXPECT_EQ(none.getY(7), 0.0f);
    EXPECT_EQ(none.getYAt(1.5f), 0.0f);
    none.append(ramp(4).data(), 4);
    EXPECT_EQ(none.getCount(), 0);
}

TEST_F(XYDataTest, AppendKeepsTheNewestPoints)
{
    const std::vector<float> src = ramp(1200);
    for (int block = 0; block < 3; ++block)
        data.append(src.data() + block * 400, 400);
    EXPECT_EQ(data.getCount(), 1024);
    EXPECT_EQ(data.getY(0), 176.0f) << "the oldest 176 of 1200 were dropped";
    EXPECT_EQ(data.getY(1023), 1199.0f);

    // Filling exactly to capacity drops nothing: old values, then new ones.
    data.clear();
    EXPECT_EQ(data.getCount(), 0);
    EXPECT_EQ(data.getY(0), 0.0f) << "clear zeroes the values";
    data.append(src.data(), 1000);
    data.append(src.data() + 1000, 24);
    EXPECT_EQ(data.getCount(), 1024);
    EXPECT_EQ(data.getY(0), 0.0f);
    EXPECT_EQ(data.getY(999), 999.0f);
    EXPECT_EQ(data.getY(1023), 1023.0f);

    // A block as large as the buffer or larger leaves its own last points.
    data.append(src.data(), 1200);
    EXPECT_EQ(data.getY(0), 176.0f);
    EXPECT_EQ(data.getY(1023), 1199.0f);

    // Nothing to append changes nothing.
    data.clear();
    data.append(src.data(), 3);
    data.append(src.data(), 0);
    data.append(src.data(), -5);
    data.append(nullptr, 10);
    EXPECT_EQ(data.getCount(), 3);
    float lo = 0.0f, hi = 0.0f;
    ASSERT_EQ(data.getYExtremes(lo, hi), 1);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 2.0f);
}

namespace {
// A series that fills its buffer its own way, as special series do.
class OwnWaySeries : public XYData
{
public:
    using XYData::XYData;
    void fillFromPointZero(float first)
    {
        const std::span<float> v = values();
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = first + static_cast<float>(i);
    }
};
} // namespace

// A full series keeps rolling: block after block, of sizes that meet the buffer's end
// at every phase, its points in order are the newest of everything appended (the
// stream kept in the test), the stream stays one, and a series that then fills its
// buffer its own way finds point 0 where it writes first. A scope trace's size and a
// long series' (which rolls on in room behind its points) alike.
TEST_F(XYDataTest, RollingOnForLongKeepsTheNewestPointsInOrder)
{
    for (const int capacity : {1024, 70001}) {
        Range points(0.0f, static_cast<float>(capacity));
        OwnWaySeries series(points, y);
        ASSERT_EQ(series.getCapacity(), capacity);
        const int blocks[] = {1, 7, 100, 333, capacity / 3, capacity - 1, 1, capacity / 2, capacity - 25};
        std::vector<float> appended;
        const unsigned long long stream = series.getStream();
        float next = 0.0f;
        for (int round = 0; round < (capacity > 2000 ? 12 : 40); ++round)
            for (int n : blocks) {
                const std::vector<float> block = ramp(n, next);
                next += static_cast<float>(n);
                series.append(block.data(), n);
                appended.insert(appended.end(), block.begin(), block.end());
                const int count = static_cast<int>(std::min<size_t>(appended.size(), static_cast<size_t>(capacity)));
                ASSERT_EQ(series.getCount(), count);
                const float* v = series.orderedValues();
                const size_t from = appended.size() - static_cast<size_t>(count);
                ASSERT_TRUE(std::equal(v, v + count, appended.begin() + static_cast<std::ptrdiff_t>(from)))
                    << capacity << " points, after " << appended.size() << " appended";
                ASSERT_EQ(series.getY(count - 1), appended.back());
                float lo = 0.0f, hi = 0.0f;
                ASSERT_EQ(series.getYExtremes(lo, hi), 1);
                ASSERT_EQ(lo, v[0]);
                ASSERT_EQ(hi, v[count - 1]);
            }
        EXPECT_EQ(series.getStream(), stream);
        EXPECT_EQ(series.getFirstIndex(), appended.size() - static_cast<size_t>(capacity));

        series.fillFromPointZero(5.0f);
        EXPECT_EQ(series.getY(0), 5.0f);
        EXPECT_EQ(series.orderedValues()[capacity - 1], 5.0f + static_cast<float>(capacity - 1));
        EXPECT_NE(series.getStream(), stream) << "filled its own way: a new stream";
    }
}

TEST_F(XYDataTest, ReadsByPointNumberWithinTheValidPoints)
{
    const std::vector<float> src = ramp(10, 1.0f); // 1 .. 10
    data.append(src.data(), 10);
    EXPECT_EQ(data.getY(5000), 10.0f) << "past the newest gives the newest";
    EXPECT_EQ(data.getY(-1), 1.0f);
    EXPECT_EQ(data.getYAt(2.9f), 3.0f) << "truncated toward zero";
    EXPECT_EQ(data.getYAt(-0.5f), 1.0f);
    EXPECT_EQ(data.getYAt(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(data.getYAt(1.0e30f), 10.0f);
    float v = 0.0f;
    EXPECT_EQ(data.getValue(4.0f, &v), 1);
    EXPECT_EQ(v, 5.0f);
}

TEST_F(XYDataTest, ValuePairIsRefusedOutsideThePointsAndTestedAgainstTheLimits)
{
    const float values[] = {-2.0f, 12.0f, 0.0f, 3.0f, 4.0f}; // 12 lies above the y maximum
    data.append(values, 5);
    float y1 = 99.0f, y2 = 99.0f;
    EXPECT_EQ(data.getValuePair(2.0f, 4.0f, &y1, &y2), 1);
    EXPECT_EQ(y1, 0.0f);
    EXPECT_EQ(y2, 4.0f);

    y1 = y2 = 99.0f;
    EXPECT_EQ(data.getValuePair(0.0f, 5.0f, &y1, &y2), 0);
    EXPECT_EQ(data.getValuePair(-1.0f, 2.0f, &y1, &y2), 0);
    EXPECT_EQ(data.getValuePair(std::nanf(""), 2.0f, &y1, &y2), 0);
    EXPECT_EQ(data.getValuePair(0.0f, std::nanf(""), &y1, &y2), 0);
    EXPECT_EQ(y1, 99.0f) << "a refused pair leaves the outputs alone";
    EXPECT_EQ(y2, 99.0f);

    // The first value is tested against the minimum only, the second against the maximum only.
    EXPECT_EQ(data.getValuePair(1.0f, 2.0f, &y1, &y2), 1);
    EXPECT_EQ(data.getValuePair(0.0f, 1.0f, &y1, &y2), 0);
}

TEST_F(XYDataTest, FollowsItsRanges)
{
    const std::vector<float> src = ramp(100);
    data.append(src.data(), 100);

    x.setParmName(u"Points");
    EXPECT_EQ(data.getXSubRange()->getParmName(), Text(u"Points")) << "the sub-range takes the range's name";
    ASSERT_EQ(x.setMaximum(512.0f), 1);
    EXPECT_EQ(data.getCapacity(), 512);
    EXPECT_EQ(data.getCount(), 0) << "a new capacity empties the buffer";
    data.append(src.data(), 100);

    ASSERT_EQ(y.setLimits(-5.0f, 5.0f), 1);
    EXPECT_EQ(data.getYMinimum(), -5.0f);
    EXPECT_EQ(data.getYMaximum(), 5.0f);
    EXPECT_EQ(data.getCount(), 100) << "new y limits keep the points";
    EXPECT_EQ(data.getYSubRange()->getMaximum(), 5.0f);

    // A locked range's changes are not followed.
    x.lock(1);
    ASSERT_EQ(x.setMaximum(256.0f), 1);
    EXPECT_EQ(data.getCapacity(), 512);
    x.lock(0);

    // A damaged point count cannot exhaust memory or reach an undefined conversion.
    x.setMaximum(1.0e30f);
    EXPECT_EQ(data.getCapacity(), XYData::kMaxCapacity);
    x.setMaximum(std::numeric_limits<float>::infinity());
    EXPECT_EQ(data.getCapacity(), XYData::kMaxCapacity);
    x.setMaximum(0.5f);
    EXPECT_EQ(data.getCapacity(), 0);
    data.append(src.data(), 10);
    EXPECT_EQ(data.getCount(), 0);
    EXPECT_EQ(data.getY(3), 0.0f);
}

TEST(XYData, OutlivesRangesDeletedBeforeIt)
{
    auto x = std::make_unique<Range>(0.0f, 16.0f);
    auto y = std::make_unique<Range>(0.0f, 1.0f);
    auto data = std::make_unique<XYData>(*x, *y);
    x.reset();
    EXPECT_EQ(data->getXRange(), nullptr);
    EXPECT_EQ(data->getXSubRange()->getParentRange(), nullptr);
    EXPECT_EQ(data->getCapacity(), 16);
    y->setLimits(-1.0f, 1.0f);
    EXPECT_EQ(data->getYMinimum(), -1.0f);
    data.reset(); // must leave no callback behind on y
    y->setLimits(-2.0f, 2.0f);
}

TEST(XYData, IsSizedToALockedRangeWhenMade)
{
    Range x(0.0f, 64.0f);
    Range y(0.0f, 1.0f);
    x.lock(1);
    XYData data(x, y);
    EXPECT_EQ(data.getCapacity(), 64);
}

} // namespace
