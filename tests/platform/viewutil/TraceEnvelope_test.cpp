// The envelope a trace keeps between redraws gives the very reduction the graph makes
// from all the points, while it reads only the points that arrived since.

#include "platform/parameters/Range.h"
#include "platform/parameters/XYData.h"
#include "platform/viewutil/TraceEnvelope.h"
#include "platform/viewutil/XYViewer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds a series block by block and, after each block, compares the line a TraceEnvelope reduces
// with XYViewer::reduce over the points held and with column extremes worked out here. An
// EnvelopeCase sets the capacity, the block sizes, the kinds of x and y and the part of the axis
// shown; yValue and FixedSeries make the data from it. One envelope lives through all blocks of a
// case, so what it kept from earlier blocks is part of each answer, and follow comes after each
// append and before reduce. Two more tests cover a series emptied or resized and the numbering of
// points in XYData.
enum class XKind { PointNumber, Time, Backwards, TimeWithGap };
enum class YKind { Wave, Noise, WithGaps, Flat };

struct EnvelopeCase
{
    const char* name;
    int capacity;
    std::vector<int> blocks; // appended one after the other, redrawn after each
    XKind x;
    YKind y;
    // Both count in points, whatever the x kind; the test scales them to time itself. With x0 =
    // 1500, a fraction of 0.3 and a capacity of 6000, the plot shows points 1500 to 3300.
    double x0, spanFraction; // the plot shows x0 .. x0 + spanFraction * capacity
    int width;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EnvelopeCase; failures then print the name instead of the raw bytes.
void PrintTo(const EnvelopeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The index i counts along the whole stream, not within a block, so the wave and the gaps run on
// across block borders. Only Noise draws from rng; its values therefore depend on the order of the
// calls.
float yValue(YKind kind, long i, std::mt19937& rng)
{
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    switch (kind) {
    case YKind::Wave:
        return static_cast<float>(std::sin(0.0123 * static_cast<double>(i)) * 0.9);
    case YKind::Noise:
        return noise(rng);
    case YKind::WithGaps:
        // NaN at 5, 102, 199 and so on, infinity at 7, 218 and so on: the periods share no factor,
        // so the gaps fall at varying distances from each other and from the block borders.
        if (i % 97 == 5)
            return std::numeric_limits<float>::quiet_NaN();
        if (i % 211 == 7)
            return std::numeric_limits<float>::infinity();
        return static_cast<float>(std::cos(0.05 * static_cast<double>(i)));
    case YKind::Flat:
        return 0.25f;
    }
    return 0.0f;
}

// A series whose values are set in advance (a time axis), as the scope's time trace.
class FixedSeries : public XYData
{
public:
    FixedSeries(Range& x, Range& y, const std::vector<float>& v) : XYData(x, y)
    {
        // Writes straight into the series' storage, and std::copy checks no bounds: v must not be
        // longer than the capacity. The points count as present only after setCount.
        const std::span<float> values = this->values();
        std::copy(v.begin(), v.end(), values.begin());
        setCount(static_cast<int>(v.size()));
    }
};

// Each column's lowest and highest point, from every point that falls in it, against
// what the reduced line shows in that column: the same two values.
void expectColumnExtremes(const QPolygonF& line, const float* xs, const float* ys, int n,
                          const XYViewer::Mapping& m, int width)
{
    // A column no point falls in keeps +infinity and -infinity here and in the shown arrays, so
    // empty columns compare equal without a special case.
    std::vector<double> low(static_cast<size_t>(width), std::numeric_limits<double>::infinity());
    std::vector<double> high(static_cast<size_t>(width), -std::numeric_limits<double>::infinity());
    for (int i = 0; i < n; ++i) {
        // Without xs, a point's x is its index among the points held. The results are compared
        // exactly further down, so this arithmetic must round as the reduction's does; regrouping
        // the terms could make equal points differ.
        const double px = ((xs ? xs[i] : static_cast<double>(i)) - m.x0) * m.sx + m.left;
        const double py = m.bottom - (ys[i] - m.y0) * m.sy;
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        const double c = std::floor(px - m.left);
        if (c < 0 || c >= width)
            continue;
        low[static_cast<size_t>(c)] = std::min(low[static_cast<size_t>(c)], py);
        high[static_cast<size_t>(c)] = std::max(high[static_cast<size_t>(c)], py);
    }
    std::vector<double> shownLow(static_cast<size_t>(width), std::numeric_limits<double>::infinity());
    std::vector<double> shownHigh(static_cast<size_t>(width), -std::numeric_limits<double>::infinity());
    for (const QPointF& p : line) {
        // The reduced line puts a column's points at its centre: with left = 7, column 12 stands
        // at x = 19.5, and 19.5 - 7 - 0.5 gives 12 again. Anything that is not a whole number
        // belongs to no column.
        const double c = p.x() - m.left - 0.5;
        if (c < 0 || c >= width || c != std::floor(c))
            continue; // a point leading in or out
        shownLow[static_cast<size_t>(c)] = std::min(shownLow[static_cast<size_t>(c)], p.y());
        shownHigh[static_cast<size_t>(c)] = std::max(shownHigh[static_cast<size_t>(c)], p.y());
    }
    for (int c = 0; c < width; ++c) {
        // ASSERT_EQ leaves only this helper, not the test that called it, so the blocks that
        // follow are still checked.
        ASSERT_EQ(shownLow[static_cast<size_t>(c)], low[static_cast<size_t>(c)]) << "column " << c;
        ASSERT_EQ(shownHigh[static_cast<size_t>(c)], high[static_cast<size_t>(c)]) << "column " << c;
    }
}

class TraceEnvelopeTest : public ::testing::TestWithParam<EnvelopeCase>
{
};

TEST_P(TraceEnvelopeTest, GivesTheReductionOfAllThePointsReadingOnlyTheNewOnes)
{
    const EnvelopeCase& c = GetParam();
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 rng(42);
    Range xRange(0.0f, static_cast<float>(c.capacity));
    Range yRange(-1.0f, 1.0f);
    XYData ys(xRange, yRange);

    std::vector<float> times(static_cast<size_t>(c.capacity));
    for (int i = 0; i < c.capacity; ++i) {
        float t = static_cast<float>(i) * 0.5f;
        // Every 50th time steps back: point 48 is at 24.0, point 49 at 24.5 - 10 = 14.5.
        if (c.x == XKind::Backwards && i % 50 == 49)
            t -= 10.0f;
        if (c.x == XKind::TimeWithGap && i == c.capacity / 3)
            t = std::numeric_limits<float>::quiet_NaN();
        times[static_cast<size_t>(i)] = t;
    }
    FixedSeries xs(xRange, yRange, times);
    const bool againstTime = c.x != XKind::PointNumber;
    // Times advance by 0.5 a point, so the window given in points is halved. For x0 = 2000, a
    // quarter of 8000 points and 120 columns, the plot starts at time 1000 and sx is 120 / 1000 =
    // 0.12 pixels per unit.
    const double xScale = againstTime ? 0.5 : 1.0;

    XYViewer::Mapping m;
    m.x0 = c.x0 * xScale;
    m.sx = c.width / (c.spanFraction * c.capacity * xScale);
    m.left = 7;
    m.y0 = -1.0;
    // The values from -1 to 1 span 100 pixels: -1 lies at 107 and 1 at 7.
    m.sy = 100.0 / 2.0;
    m.bottom = 107;

    TraceEnvelope envelope;
    long appended = 0;
    std::vector<float> block;
    for (int k : c.blocks) {
        block.resize(static_cast<size_t>(k));
        for (int i = 0; i < k; ++i)
            block[static_cast<size_t>(i)] = yValue(c.y, appended + i, rng);
        appended += k;
        ys.append(block.data(), k);

        // The counter runs on over the envelope's life, so it is noted before follow; the
        // difference then covers the reading done by both follow and reduce.
        const unsigned long long readBefore = envelope.pointsRead();
        envelope.follow(ys);
        const int n = ys.getCount();
        QPolygonF line;
        // The time axis stays put while ys scrolls: the i-th point held is drawn at times[i].
        // While the series fills, n is smaller than the axis and only its first n times count.
        const bool taken = envelope.reduce(againstTime ? &xs : nullptr, ys, n, m, c.width, line);
        const QPolygonF expected =
            XYViewer::reduce(againstTime ? xs.orderedValues() : nullptr, ys.orderedValues(), n, m, c.width);
        if (c.x == XKind::Backwards || c.x == XKind::TimeWithGap) {
            EXPECT_FALSE(taken) << "x that goes back or has a gap is reduced from the points";
            continue;
        }
        ASSERT_TRUE(taken) << "after " << appended << " points";
        ASSERT_EQ(line, expected) << "after " << appended << " points";
        expectColumnExtremes(line, againstTime ? xs.orderedValues() : nullptr, ys.orderedValues(), n, m, c.width);
        // Only the new points (and the rest of a block begun earlier) are read.
        EXPECT_LE(envelope.pointsRead() - readBefore,
                  static_cast<unsigned long long>(std::min(k, c.capacity) + TraceEnvelope::kBlock));
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Traces, TraceEnvelopeTest,
    ::testing::Values(
        EnvelopeCase{"WaveFillingThenRollingAgainstPointNumber", 5000, {700, 1300, 3000, 999, 1, 17, 2500}, XKind::PointNumber,
                     YKind::Wave, 0, 1.0, 300},
        EnvelopeCase{"NoiseManyPointsAColumn", 20000, {20000, 1000, 1000, 333, 7777}, XKind::PointNumber, YKind::Noise, 0,
                     1.0, 157},
        EnvelopeCase{"FewerPointsThanColumns", 300, {50, 100, 400, 3}, XKind::PointNumber, YKind::Noise, 0, 1.0, 800},
        EnvelopeCase{"GapsAndInfinities", 4000, {1500, 1500, 1500, 64, 2000}, XKind::PointNumber, YKind::WithGaps, 0, 1.0,
                     250},
        EnvelopeCase{"FlatLineOnePointAColumn", 3000, {3000, 45}, XKind::PointNumber, YKind::Flat, 0, 1.0, 200},
        EnvelopeCase{"ZoomedInLeadsInAndOut", 6000, {6000, 600, 6001}, XKind::PointNumber, YKind::Noise, 1500, 0.3, 200},
        EnvelopeCase{"PlotStartsLeftOfThePoints", 2000, {1000, 1000, 500}, XKind::PointNumber, YKind::Wave, -700, 1.2, 180},
        EnvelopeCase{"AgainstATimeAxis", 8000, {3000, 5000, 1000, 1000, 12}, XKind::Time, YKind::Noise, 0, 1.0, 333},
        EnvelopeCase{"AgainstATimeAxisZoomed", 8000, {8000, 2000}, XKind::Time, YKind::WithGaps, 2000, 0.25, 120},
        // Columns of thousands of points: whole groups of blocks and groups of groups;
        // blocks that end just before, on and just after the edges of every level.
        EnvelopeCase{"LongTraceRollingAcrossEveryLevel", 100000,
                     {100000, 1, 1, 15, 16, 17, 255, 256, 257, 4095, 4096, 4097, 65536, 3},
                     XKind::PointNumber, YKind::Noise, 0, 1.0, 37},
        EnvelopeCase{"LongTraceFillingWideGraph", 60000, {20000, 20000, 19999, 2, 40000}, XKind::PointNumber,
                     YKind::WithGaps, 0, 1.0, 800},
        // More new points than the series holds, at once: all it kept scrolls out.
        EnvelopeCase{"WrapsPastTheCapacityAtOnce", 5000, {3000, 12000, 5000, 4999, 7}, XKind::PointNumber,
                     YKind::Noise, 0, 1.0, 90},
        EnvelopeCase{"LongTraceAgainstATimeAxisZoomed", 70000, {70000, 333, 4096, 9000}, XKind::Time,
                     YKind::Wave, 10000, 0.6, 450},
        EnvelopeCase{"AgainstAnAxisThatGoesBack", 3000, {3000, 100}, XKind::Backwards, YKind::Wave, 0, 1.0, 100},
        EnvelopeCase{"AgainstAnAxisWithAGap", 3000, {3000, 100}, XKind::TimeWithGap, YKind::Wave, 0, 1.0, 100}),
    [](const ::testing::TestParamInfo<EnvelopeCase>& info) { return std::string(info.param.name); });

TEST(TraceEnvelope, StartsAgainWhenTheSeriesIsEmptiedOrResized)
{
    Range xRange(0.0f, 1000.0f), yRange(-1.0f, 1.0f);
    XYData ys(xRange, yRange);
    std::vector<float> v(1000);
    for (int i = 0; i < 1000; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(i % 37) / 37.0f;
    ys.append(v.data(), 1000);
    XYViewer::Mapping m;
    m.sx = 100.0 / 1000.0;
    m.sy = 10;
    m.bottom = 20;
    TraceEnvelope envelope;
    envelope.follow(ys);
    QPolygonF line;
    ASSERT_TRUE(envelope.reduce(nullptr, ys, ys.getCount(), m, 100, line));

    // Emptied, then filled with other values: nothing of the old points stays.
    ys.clear();
    // The first values lay between 0 and 36/37, so a leftover would stand out against the flat
    // -0.5, as would a lost peak at 123.
    std::vector<float> w(400, -0.5f);
    w[123] = 0.75f;
    ys.append(w.data(), 400);
    envelope.follow(ys);
    ASSERT_TRUE(envelope.reduce(nullptr, ys, ys.getCount(), m, 100, line));
    EXPECT_EQ(line, XYViewer::reduce(nullptr, ys.orderedValues(), ys.getCount(), m, 100));

    // A new capacity: the same.
    Range smaller(0.0f, 300.0f);
    ys.setXRange(smaller, 1);
    ys.append(v.data(), 300);
    envelope.follow(ys);
    ASSERT_TRUE(envelope.reduce(nullptr, ys, ys.getCount(), m, 100, line));
    EXPECT_EQ(line, XYViewer::reduce(nullptr, ys.orderedValues(), ys.getCount(), m, 100));

    // A series it does not follow is not reduced from what it kept.
    XYData other(xRange, yRange);
    // These values come from the same array ys was filled from, so the refusal has to rest on
    // which series is followed, not on what it holds.
    other.append(v.data(), 10);
    EXPECT_FALSE(envelope.reduce(nullptr, other, other.getCount(), m, 100, line));
}

TEST(XYDataStream, PointsKeepTheirNumberAlongTheStreamUntilAnotherChange)
{
    Range xRange(0.0f, 100.0f), yRange(-1.0f, 1.0f);
    XYData d(xRange, yRange);
    std::vector<float> v(250, 1.0f);
    const auto stream = d.getStream();
    d.append(v.data(), 70);
    d.append(v.data(), 70);
    EXPECT_EQ(d.getStream(), stream);
    EXPECT_EQ(d.getFirstIndex(), 40u) << "140 points taken, the newest 100 held";
    d.append(v.data(), 250);
    // 70 + 70 + 250 = 390 points taken, less the 100 held. The 150 of the last block that found no
    // room are counted too.
    EXPECT_EQ(d.getFirstIndex(), 290u);

    Range otherY(-5.0f, 5.0f);
    d.setYRange(otherY, 0);
    EXPECT_EQ(d.getStream(), stream) << "new limits change no point";

    d.clear();
    // Numbers start at 0 again after clear, so a number remembered from before is meaningless; the
    // changed stream is what tells a reader so.
    EXPECT_NE(d.getStream(), stream);
    EXPECT_EQ(d.getFirstIndex(), 0u);
}

} // namespace
