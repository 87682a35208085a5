#include "platform/viewutil/TraceEnvelope.h"

#include "platform/parameters/XYData.h"

#include <algorithm>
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

unsigned long long TraceEnvelope::unitOf(int level)
{
    unsigned long long unit = kBlock;
    for (int l = 0; l < level; ++l)
        unit *= kFanOut;
    return unit;
}

void TraceEnvelope::restart(const XYData& ys)
{
    series_ = &ys;
    stream_ = ys.getStream();
    capacity_ = ys.getCapacity();
    const unsigned long long first = ys.getFirstIndex();
    for (int l = 0; l < kLevels; ++l) {
        Level& level = levels_[l];
        level.units.clear();
        // The first whole unit held.
        const unsigned long long unit = unitOf(l);
        level.first = level.next = (first + unit - 1) / unit;
    }
}

void TraceEnvelope::addWholeBlocks(const XYData& ys)
{
    const unsigned long long first = ys.getFirstIndex();
    const unsigned long long end = first + static_cast<unsigned long long>(ys.getCount());
    const float* values = ys.orderedValues();
    for (int l = 0; l < kLevels; ++l) {
        Level& level = levels_[l];
        const unsigned long long unit = unitOf(l);
        // Units that scrolled out, wholly or in part, are no longer asked for.
        while (!level.units.empty() && level.first * unit < first) {
            level.units.pop_front();
            ++level.first;
        }
        if (level.units.empty())
            level.first = level.next = std::max(level.next, (first + unit - 1) / unit);
        if (l == 0) {
            for (; (level.next + 1) * unit <= end; ++level.next) {
                Extremes e;
                const unsigned long long from = level.next * unit;
                for (unsigned long long s = from; s < from + unit; ++s)
                    e.take(values[s - first], s);
                level.units.push_back(Block{e.low, e.high, e.lowAt, e.highAt, e.any});
                pointsRead_ += unit;
            }
            continue;
        }
        // A unit of this level is whole once the level below holds all its parts.
        const Level& below = levels_[l - 1];
        for (; (level.next + 1) * kFanOut <= below.next; ++level.next) {
            const unsigned long long part = level.next * kFanOut;
            if (part < below.first) {
                // Its first parts are gone (they scrolled out before): it never forms.
                level.units.clear();
                level.first = level.next + 1;
                continue;
            }
            Extremes e;
            for (unsigned long long k = part; k < part + kFanOut; ++k)
                e.take(below.units[static_cast<std::size_t>(k - below.first)]);
            level.units.push_back(Block{e.low, e.high, e.lowAt, e.highAt, e.any});
        }
    }
}

void TraceEnvelope::follow(const XYData& ys)
{
    if (series_ != &ys || stream_ != ys.getStream() || capacity_ != ys.getCapacity())
        restart(ys);
    addWholeBlocks(ys);
}

void TraceEnvelope::take(Extremes& e, int level, const float* values, unsigned long long first,
                         unsigned long long from, unsigned long long to) const
{
    // Stream order throughout: the first of equal values stands.
    for (; level >= 0; --level) {
        const Level& held = levels_[level];
        const unsigned long long unit = unitOf(level);
        const unsigned long long unitFrom = std::max((from + unit - 1) / unit, held.first);
        const unsigned long long unitTo = std::min(to / unit, held.next);
        if (unitFrom >= unitTo)
            continue;
        // The part before the first whole unit, the whole units, the rest.
        take(e, level - 1, values, first, from, unitFrom * unit);
        for (unsigned long long k = unitFrom; k < unitTo; ++k)
            e.take(held.units[static_cast<std::size_t>(k - held.first)]);
        from = unitTo * unit;
    }
    for (unsigned long long s = from; s < to; ++s)
        e.take(values[s - first], s);
}

TraceEnvelope::Extremes TraceEnvelope::extremes(const float* values, unsigned long long first, unsigned long long from,
                                                unsigned long long to) const
{
    Extremes e;
    take(e, kLevels - 1, values, first, from, to);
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
    // The first point at or right of column c, at or after `from`: x never goes back.
    // The search starts from a guess (where the column would start were the points as
    // dense as in the column before) and gallops away from it, so that evenly spread
    // points cost a few steps a column however many there are.
    auto firstAtOrAfter = [&](double c, int from, int guess) {
        int lo = from, hi = n;
        guess = std::clamp(guess, from, n);
        if (guess == n || columnOf(guess) >= c) {
            hi = guess;
            for (int step = 1; hi - step >= lo; step *= 2) {
                if (columnOf(hi - step) < c) {
                    lo = hi - step + 1;
                    break;
                }
                hi -= step;
            }
        } else {
            lo = guess + 1;
            for (int step = 1; lo + step - 1 < hi; step *= 2) {
                if (columnOf(lo + step - 1) >= c) {
                    hi = lo + step - 1;
                    break;
                }
                lo += step;
            }
        }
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
    int start = firstAtOrAfter(0.0, 0, 0);
    // Left of the plot only the last finite point counts: it leads in.
    int before = start - 1;
    while (before >= 0 && !(std::isfinite(pxOf(before)) && std::isfinite(pyOf(yv[before]))))
        --before;
    bool any = false;
    int span = std::max(1, (n - start) / width);
    for (int c = 0; c < width; ++c) {
        const int stop = firstAtOrAfter(static_cast<double>(c + 1), start, start + span);
        if (stop > start)
            span = stop - start;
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
