#include "platform/parameters/XYData.h"

#include "platform/parameters/MStatus.h"
#include "platform/parameters/Range.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

CV_REGISTER(XYData, Parameter)

XYData::XYData()
{
    touch();
}

XYData::XYData(Range& x, Range& y)
{
    touch();
    setRanges(x, y);
}

namespace {
// One counter for every series: a revision is never taken twice.
unsigned long long nextRevision()
{
    static std::atomic<unsigned long long> revisions{0};
    return ++revisions;
}
} // namespace

void XYData::touch()
{
    revision_ = nextRevision();
    stream_ = revision_;
    appended_ = static_cast<unsigned long long>(count_);
}

XYData::~XYData()
{
    setDeletingFlag();
    followX(nullptr);
    followY(nullptr);
}

void XYData::followX(Range* range)
{
    if (range == x_)
        return;
    if (x_)
        x_->disconSetupChangeCB(this, &XYData::xSetupChangeCB_);
    x_ = range;
    if (x_)
        x_->conSetupChangeCB(this, &XYData::xSetupChangeCB_);
}

void XYData::followY(Range* range)
{
    if (range == y_)
        return;
    if (y_)
        y_->disconSetupChangeCB(this, &XYData::ySetupChangeCB_);
    y_ = range;
    if (y_)
        y_->conSetupChangeCB(this, &XYData::ySetupChangeCB_);
}

int XYData::capacityOf(const Range& x)
{
    // Truncation, guarded: a negative, huge or not-a-number maximum must not
    // reach the float-to-int conversion, whose result would be undefined.
    const float max = x.getMaximum();
    if (!(max >= 1.0f))
        return 0;
    if (max >= static_cast<float>(kMaxCapacity))
        return kMaxCapacity;
    return static_cast<int>(max);
}

int XYData::setXRange(Range& x, int flag)
{
    // The array is re-allocated only here, when the capacity changes: append
    // and the queries never allocate.
    capacity_ = capacityOf(x);
    room_ = capacity_ > kRollingFrom ? capacity_ : 0;
    values_.assign(static_cast<size_t>(capacity_) + static_cast<size_t>(room_), 0.0f);
    first_ = 0;
    touch();
    clear();
    if (flag || xSub_.getParentRange() != &x)
        xSub_.setParentRange(&x);
    return 1;
}

int XYData::setYRange(Range& y, int flag)
{
    yMinimum_ = y.getMinimum();
    yMaximum_ = y.getMaximum();
    // New limits, the same points: a new revision in the same stream.
    revision_ = nextRevision();
    if (flag || ySub_.getParentRange() != &y)
        ySub_.setParentRange(&y);
    return 1;
}

int XYData::rangeChanged(Parameter& parameter, Range*& range, SubRange& sub, bool isX)
{
    if (parameter.isDeleting()) {
        if (&parameter == range) {
            parameter.disconSetupChangeCB(this, isX ? &XYData::xSetupChangeCB_ : &XYData::ySetupChangeCB_);
            range = nullptr;
        }
        return 0;
    }
    if (!range || range->isLocked())
        return 1;
    takeRange(*range, sub, isX);
    return 1;
}

void XYData::takeRange(Range& range, SubRange& sub, bool isX)
{
    if (sub.getParmName().isEmpty() || range.getParmName().isEmpty() ||
        !(sub.getParmName() == range.getParmName()))
        sub.setParmName(range.getParmName());
    if (isX)
        setXRange(range, 0);
    else
        setYRange(range, 0);
}

int XYData::xSetupChangeCB_(Parameter& parameter, MStatus*)
{
    return rangeChanged(parameter, x_, xSub_, true);
}

int XYData::ySetupChangeCB_(Parameter& parameter, MStatus*)
{
    return rangeChanged(parameter, y_, ySub_, false);
}

float XYData::getYAt(float x) const
{
    // Truncation toward zero; beyond the int range (or not a number) the
    // index is clamped, which getY turns into the oldest or newest value.
    int i = 0;
    if (std::isnan(x) || x <= -1.0f)
        i = -1;
    else if (x >= static_cast<float>(std::numeric_limits<int>::max()))
        i = std::numeric_limits<int>::max();
    else
        i = static_cast<int>(x);
    return getY(i);
}

SubRange* XYData::getXSubRange() { return &xSub_; }

SubRange* XYData::getYSubRange() { return &ySub_; }

int XYData::getValue(float x, float* out) const
{
    if (out)
        *out = getYAt(x);
    return 1;
}

int XYData::getValuePair(float x1, float x2, float* y1, float* y2) const
{
    // Written as "inside" so that a not-a-number position is refused too.
    if (!(x1 >= 0.0f && x2 <= static_cast<float>(count_ - 1)))
        return 0;
    const float v1 = getYAt(x1);
    const float v2 = getYAt(x2);
    if (y1)
        *y1 = v1;
    if (y2)
        *y2 = v2;
    return v1 >= yMinimum_ && v2 <= yMaximum_ ? 1 : 0;
}

float XYData::getY(int i) const
{
    if (capacity_ < 1)
        return 0.0f;
    const float* v = orderedValues();
    if (count_ < 1 || i < 0)
        return v[0];
    if (i > count_ - 1)
        return v[count_ - 1];
    return v[i];
}

void XYData::append(const float* src, int n)
{
    if (n < 1 || !src)
        return;
    // The same stream, grown by n points.
    revision_ = nextRevision();
    appended_ += static_cast<unsigned long long>(n);
    const int capacity = capacity_;
    float* v = values_.data() + first_;
    if (static_cast<long long>(count_) + n < capacity) {
        std::copy(src, src + n, v + count_);
        count_ += n;
    } else if (capacity > n) {
        // Keep the newest capacity - n old values, then the n new ones: the points
        // move on past the dropped ones while there is room behind them.
        const int drop = count_ + n - capacity;
        if (first_ + drop > room_) {
            std::copy(v + drop, v + count_, values_.data());
            first_ = 0;
        } else {
            first_ += drop;
        }
        std::copy(src, src + n, values_.data() + first_ + (capacity - n));
        count_ = capacity;
    } else {
        first_ = 0;
        std::copy(src + (n - capacity), src + n, values_.data());
        count_ = capacity;
    }
}

void XYData::clear()
{
    std::fill(values_.begin(), values_.end(), 0.0f);
    first_ = 0;
    count_ = 0;
    touch();
}

std::span<float> XYData::values()
{
    touch();
    if (first_ != 0) {
        std::copy(values_.begin() + first_, values_.begin() + first_ + capacity_, values_.begin());
        first_ = 0;
    }
    return {values_.data(), static_cast<size_t>(capacity_)};
}

void XYData::setRanges(Range& x, Range& y)
{
    // Taken whatever their lock: the lock keeps a series from following a
    // range's changes, but a series given its ranges must be sized to them.
    followX(&x);
    followY(&y);
    takeRange(x, xSub_, true);
    takeRange(y, ySub_, false);
}

void XYData::setCount(int count)
{
    count = std::clamp(count, 0, getCapacity());
    if (count == count_)
        return;
    if (count > count_) {
        // Points taken in at the end: the stream goes on, as by appending.
        revision_ = nextRevision();
        appended_ += static_cast<unsigned long long>(count - count_);
        count_ = count;
        return;
    }
    count_ = count;
    touch();
}

int XYData::getYExtremes(float& low, float& high) const
{
    if (count_ < 1)
        return 0;
    const auto [lo, hi] = std::minmax_element(orderedValues(), orderedValues() + count_);
    low = *lo;
    high = *hi;
    return 1;
}
