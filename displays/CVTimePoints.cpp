/*
 * Keeps a table of point times that is refilled whole when an axis range or the sample period
 * changes, while arriving points only raise the count. Both range setters call the base first,
 * because the refill depends on the capacity and y limits it sets.
 */
#include "displays/CVTimePoints.h"

#include <algorithm>
#include <cmath>

CV_REGISTER(CVTimePoints, CVPoints)

CVTimePoints::CVTimePoints(Range& x, Range& y) : CVPoints(x, y)
{
    rebuildTimes();
}

CVTimePoints::~CVTimePoints() = default;

int CVTimePoints::setXRange(Range& x, int flag)
{
    CVPoints::setXRange(x, flag);
    rebuildTimes();
    return 1;
}

int CVTimePoints::setYRange(Range& y, int flag)
{
    CVPoints::setYRange(y, flag);
    rebuildTimes();
    return 1;
}

void CVTimePoints::append(const float*, int n)
{
    if (n < 1)
        return;
    // Summed in long long so that a large n cannot overflow before the cap: 990 + 20 with capacity
    // 1000 gives 1000.
    setCount(static_cast<int>(std::min<long long>(static_cast<long long>(getCount()) + n, getCapacity())));
}

void CVTimePoints::clear()
{
    setCount(0);
}

void CVTimePoints::setSamplePeriod(float period)
{
    if (period == period_)
        return;
    // A negative, infinite or NaN period counts as none chosen.
    period_ = std::isfinite(period) && period > 0.0f ? period : 0.0f;
    rebuildTimes();
}

void CVTimePoints::rebuildTimes()
{
    const std::span<float> v = values();
    std::fill(v.begin(), v.end(), 0.0f);
    if (v.empty())
        return;
    if (period_ > 0.0f) { // point k was taken k periods after the first
        for (std::size_t i = 1; i < v.size(); ++i)
            v[i] = static_cast<float>(static_cast<double>(i) * static_cast<double>(period_));
        return;
    }
    // For 10 s over 4 points the times are 0, 2.5, 5 and 7.5; the maximum itself is not reached.
    const float step = (getYMaximum() - getYMinimum()) / static_cast<float>(v.size());
    for (std::size_t i = 1; i < v.size(); ++i)
        v[i] = v[i - 1] + step;
}
