#include "platform/viewutil/TraceEnvelope.h"

#include "platform/parameters/XYData.h"

#include <cmath>
#include <limits>

void TraceEnvelope::Extremes::take(float v, unsigned long long at)
{
    if (!std::isfinite(v))
        return;
    if (!any) {
        low = high = v;
        lowAt = highAt = at;
        any = true;
        return;
    }
    // The first of equal values stands: points come in stream order.
    if (v < low) {
        low = v;
        lowAt = at;
    }
    if (v > high) {
        high = v;
        highAt = at;
    }
}

void TraceEnvelope::Extremes::take(const Block& b)
{
    if (!b.any)
        return;
    if (!any) {
        low = b.low;
        high = b.high;
        lowAt = b.lowAt;
        highAt = b.highAt;
        any = true;
        return;
    }
    if (b.low < low) {
        low = b.low;
        lowAt = b.lowAt;
    }
    if (b.high > high) {
        high = b.high;
        highAt = b.highAt;
    }
}

void TraceEnvelope::restart(const XYData& ys)
{
    series_ = &ys;
    stream_ = ys.getStream();
    capacity_ = ys.getCapacity();
    blocks_.clear();
    const unsigned long long first = ys.getFirstIndex();
    // The first whole block held.
    firstBlock_ = nextBlock_ = (first + kBlock - 1) / kBlock;
}

void TraceEnvelope::addWholeBlocks(const XYData& ys)
{
    const unsigned long long first = ys.getFirstIndex();
    const unsigned long long end = first + static_cast<unsigned long long>(ys.getCount());
    const float* values = ys.orderedValues();
    // Blocks that scrolled out, wholly or in part, are no longer asked for.
    while (!blocks_.empty() && firstBlock_ * kBlock < first) {
        blocks_.pop_front();
        ++firstBlock_;
    }
    if (blocks_.empty()) {
        firstBlock_ = std::max(nextBlock_, (first + kBlock - 1) / kBlock);
        nextBlock_ = firstBlock_;
    }
    for (; (nextBlock_ + 1) * kBlock <= end; ++nextBlock_) {
        Extremes e;
        const unsigned long long from = nextBlock_ * kBlock;
        for (unsigned long long s = from; s < from + kBlock; ++s)
            e.take(values[s - first], s);
        blocks_.push_back(Block{e.low, e.high, e.lowAt, e.highAt, e.any});
        pointsRead_ += kBlock;
    }
}

void TraceEnvelope::follow(const XYData& ys)
{
    if (series_ != &ys || stream_ != ys.getStream() || capacity_ != ys.getCapacity())
        restart(ys);
    addWholeBlocks(ys);
}

TraceEnvelope::Extremes TraceEnvelope::extremes(const float* values, unsigned long long first, unsigned long long from,
                                                unsigned long long to) const
{
    Extremes e;
    unsigned long long s = from;
    // The points before the first whole block in the span, the whole blocks, the rest.
    const unsigned long long blockFrom = std::max((from + kBlock - 1) / kBlock, firstBlock_);
    const unsigned long long blockTo = std::min(to / kBlock, nextBlock_);
    if (blockFrom < blockTo) {
        for (; s < blockFrom * kBlock; ++s)
            e.take(values[s - first], s);
        for (unsigned long long b = blockFrom; b < blockTo; ++b)
            e.take(blocks_[static_cast<std::size_t>(b - firstBlock_)]);
        s = blockTo * kBlock;
    }
    for (; s < to; ++s)
        e.take(values[s - first], s);
    return e;
}

bool TraceEnvelope::runsForward(const XYData& xs, int n)
{
    const unsigned long long first = xs.getFirstIndex();
    const unsigned long long end = first + static_cast<unsigned long long>(n);
    if (xSeries_ != &xs || xStream_ != xs.getStream() || xFirst_ > first || xForwardTo_ < first) {
        xSeries_ = &xs;
        xStream_ = xs.getStream();
        xFirst_ = xForwardTo_ = first;
    }
    const float* values = xs.orderedValues();
    for (unsigned long long s = xForwardTo_; s < end; ++s) {
        const float v = values[s - first];
        if (!std::isfinite(v)) {
            xFirst_ = s + 1;
        } else if (s > xFirst_ && s > first && v < values[s - first - 1]) {
            xFirst_ = s;
        }
        xForwardTo_ = s + 1;
    }
    return xFirst_ <= first && xForwardTo_ >= end;
}

bool TraceEnvelope::reduce(const XYData* xs, const XYData& ys, int n, const TraceMapping& m, int width, QPolygonF& out)
{
    if (series_ != &ys || stream_ != ys.getStream())
        return false;
    if (n <= 0 || width <= 0) {
        out.clear();
        return true;
    }
    n = std::min(n, ys.getCount());
    if (xs)
        n = std::min(n, xs->getCount());
    if (!(m.sx > 0) || !std::isfinite(m.sx) || !std::isfinite(m.x0) || !std::isfinite(m.left) ||
        !std::isfinite(m.sy) || !std::isfinite(m.y0) || !std::isfinite(m.bottom))
        return false;
    if (xs && !runsForward(*xs, n))
        return false;

    const float* xv = xs ? xs->orderedValues() : nullptr;
    const float* yv = ys.orderedValues();
    const unsigned long long first = ys.getFirstIndex();
    auto pxOf = [&](int i) { return ((xv ? xv[i] : static_cast<double>(i)) - m.x0) * m.sx + m.left; };
    auto pyOf = [&](float y) { return m.bottom - (y - m.y0) * m.sy; };
    // The column of point i, as a whole number in a double (no overflow however far
    // off the plot it lies).
    auto columnOf = [&](int i) { return std::floor(pxOf(i) - m.left); };
    // The first point at or right of column c: x never goes back.
    auto firstAtOrAfter = [&](double c, int from) {
        int lo = from, hi = n;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (columnOf(mid) >= c)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };

    out.clear();
    out.reserve(2 * width + 4);
    int start = firstAtOrAfter(0.0, 0);
    // Left of the plot only the last finite point counts: it leads in.
    int before = start - 1;
    while (before >= 0 && !(std::isfinite(pxOf(before)) && std::isfinite(pyOf(yv[before]))))
        --before;
    bool any = false;
    for (int c = 0; c < width; ++c) {
        const int stop = firstAtOrAfter(static_cast<double>(c + 1), start);
        if (stop > start) {
            const Extremes e = extremes(yv, first, first + static_cast<unsigned long long>(start),
                                        first + static_cast<unsigned long long>(stop));
            if (e.any) {
                const double top = pyOf(e.high), bottom = pyOf(e.low);
                // A mapping so steep that a value leaves the doubles: the points decide.
                if (!std::isfinite(top) || !std::isfinite(bottom))
                    return false;
                if (!any && before >= 0)
                    out << QPointF(pxOf(before), pyOf(yv[before]));
                any = true;
                const double x = m.left + c + 0.5;
                // Upward on screen is the higher value.
                if (top == bottom)
                    out << QPointF(x, top);
                else if (e.highAt < e.lowAt)
                    out << QPointF(x, top) << QPointF(x, bottom);
                else
                    out << QPointF(x, bottom) << QPointF(x, top);
            }
        }
        start = stop;
    }
    // Right of the plot the first finite point leads out; the rest is unseen.
    for (int i = start; i < n; ++i)
        if (std::isfinite(pxOf(i)) && std::isfinite(pyOf(yv[i]))) {
            out << QPointF(pxOf(i), pyOf(yv[i]));
            break;
        }
    return true;
}
