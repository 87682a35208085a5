#pragma once
// TraceEnvelope: what the graph keeps of one series so that a trace is reduced to its
// pixel columns without reading every point again when new points arrive. The points
// are taken in blocks of a fixed number of points counted along the series' stream
// (XYData::getStream, getFirstIndex); each whole block keeps its lowest and highest
// value and where they stand, and so does each whole group of blocks, and each whole
// group of groups. A column's extremes are then its whole groups' and blocks' and the
// few points at its two ends: the cost of a redraw grows with the plot's width, hardly
// with the points held, and what scrolls out of the series is dropped.
//
// The result is the reduction XYViewer::reduce gives for the same points, to the
// point, for traces whose x does not go back (a series against its point number, or
// against a time series); `reduce` answers false for any other, and the caller
// reduces from the points.

#include <QPolygonF>

#include <cstdint>
#include <deque>

class XYData;

// How points map into a plot: px = (x - x0) * sx + left, py = bottom - (y - y0) * sy.
struct TraceMapping
{
    double x0 = 0, sx = 1, left = 0;
    double y0 = 0, sy = 1, bottom = 0;
    bool operator==(const TraceMapping&) const = default;
};

class TraceEnvelope
{
public:
    // Points in a block, and blocks (or groups) in the group above.
    static constexpr int kBlock = 16;
    static constexpr int kFanOut = 16;
    // Blocks, groups of blocks, groups of groups.
    static constexpr int kLevels = 3;

    // Takes in what changed in `ys` since the last call: only the new points while its
    // stream goes on, all of them when it started a new one.
    void follow(const XYData& ys);
    // The reduction of the first `n` points of the series followed (x from `xs`, or
    // the point number without), into a plot `width` pixels wide; false (and `out`
    // untouched) where x goes back or is not finite, or the mapping does not run
    // left to right.
    bool reduce(const XYData* xs, const XYData& ys, int n, const TraceMapping& m, int width, QPolygonF& out);

    // How many points were read to keep the blocks so far (tests, benchmarks).
    unsigned long long pointsRead() const { return pointsRead_; }

private:
    struct Block
    {
        float low = 0, high = 0;
        // Stream point numbers of the first lowest and first highest finite value.
        unsigned long long lowAt = 0, highAt = 0;
        bool any = false;
    };
    struct Extremes
    {
        float low = 0, high = 0;
        unsigned long long lowAt = 0, highAt = 0;
        bool any = false;
        void take(float v, unsigned long long at);
        void take(const Block& b);
    };
    // The extremes of the stream's points [from, to), all of them held by the series.
    Extremes extremes(const float* values, unsigned long long first, unsigned long long from,
                      unsigned long long to) const;
    // Takes into `e` the extremes of [from, to) from `level` down (-1: the points).
    void take(Extremes& e, int level, const float* values, unsigned long long first, unsigned long long from,
              unsigned long long to) const;
    void restart(const XYData& ys);
    void addWholeBlocks(const XYData& ys);
    // Whether the first n points of `xs` are finite and never go back; kept along the
    // series' stream, so that a time axis is checked once.
    bool runsForward(const XYData& xs, int n);

    const XYData* series_ = nullptr;
    unsigned long long stream_ = 0;
    int capacity_ = -1;
    // What each level keeps: unit k of level L covers the stream points
    // [k * unit, (k + 1) * unit), unit = kBlock * kFanOut^L; `units` holds the whole
    // units [first, next) that are still in the series.
    struct Level
    {
        std::deque<Block> units;
        unsigned long long first = 0;
        unsigned long long next = 0;
    };
    static unsigned long long unitOf(int level);
    Level levels_[kLevels];
    unsigned long long pointsRead_ = 0;
    // What runsForward found: up to which point the x series ran forward.
    const XYData* xSeries_ = nullptr;
    unsigned long long xStream_ = 0;
    unsigned long long xFirst_ = 0;
    unsigned long long xForwardTo_ = 0;
    bool xBroken_ = false;
};
