#pragma once
// XYData: a data series for the XY graph: y values by point number (x = 0 for
// the oldest point up to count - 1 for the newest), in a buffer of fixed
// capacity that keeps the newest points when more arrive (a rolling window).
//
// A series is tied to two ranges it does not own: the x range, whose maximum
// is the capacity (the number of points per trace), and the y range, whose
// limits are the limits of the values. It follows both: a change of the x range
// re-sizes (and so empties) the buffer, a change of the y range re-reads the
// limits. Each range carries an adjustable sub-range (the part a graph shows,
// moved by its sliders). A range that is deleted first is simply dropped.
//
// The operations are virtual so that special series (a time axis computed in
// advance, for example) can replace what appending and clearing do.

#include "platform/parameters/Parameter.h"
#include "platform/parameters/SubRange.h"

#include <span>
#include <vector>

class Range;

class XYData : public Parameter
{
    CV_CLASS(XYData)
public:
    // Largest capacity taken from an x range: a larger (or non-finite) maximum
    // is cut to this, so a damaged range cannot exhaust memory.
    static constexpr int kMaxCapacity = 1 << 20;

    XYData();
    // Follows the two ranges; leaves construction sized to x, all values 0.0,
    // count 0, and the y limits of y.
    XYData(Range& x, Range& y);
    ~XYData() override;

    // Virtual operations in slot order.
    // Re-sizes to the x range's maximum (truncated) and empties the buffer.
    // A nonzero flag also resets the x sub-range to the whole range. 1.
    virtual int setXRange(Range& x, int flag);
    // Takes the y limits; a nonzero flag resets the y sub-range. 1.
    virtual int setYRange(Range& y, int flag);
    // The setup-change handlers of the two ranges: 0 when the range is being
    // deleted (it is dropped), else 1 after following the range.
    virtual int xSetupChangeCB_(Parameter& parameter, MStatus* status);
    virtual int ySetupChangeCB_(Parameter& parameter, MStatus* status);
    // getY of x truncated toward zero.
    virtual float getYAt(float x) const;
    virtual SubRange* getXSubRange();
    virtual SubRange* getYSubRange();
    // out := getYAt(x); 1.
    virtual int getValue(float x, float* out) const;
    // The values at x1 and x2: 0 (outputs unwritten) when x1 is below 0 or x2
    // beyond the newest point; else 1 when y1 is not below the y minimum and y2
    // not above the y maximum, 0 otherwise.
    virtual int getValuePair(float x1, float x2, float* y1, float* y2) const;
    // The value of point i; an index past the newest gives the newest, a
    // negative one the oldest; 0.0 while there are no values.
    virtual float getY(int i) const;
    // Appends n values, dropping the oldest when the buffer is full. Nothing
    // for n < 1 or no source.
    virtual void append(const float* src, int n);
    // Every value 0.0, count 0.
    virtual void clear();
    // Follows these two ranges (in place of the present ones) and takes them,
    // x first, as the two handlers do (a locked range is taken all the same).
    virtual void setRanges(Range& x, Range& y);

    int getCount() const { return count_; }
    // The values of points 0 to count - 1 in order, oldest first (what getY gives
    // for them), read in place.
    const float* orderedValues() const { return values_.data() + first_; }
    // Changes whenever the values, the count or the ranges taken may have changed;
    // never the same for two different states, even of two different series, so
    // that a reader can keep what it derived from a series until this moves on.
    unsigned long long getRevision() const { return revision_; }
    // The points as a stream: the values only grow by appending while the stream stays
    // the same (any other change starts a new one), and point 0 is then the stream's
    // point number `getFirstIndex()`, so that a reader can keep what it derived from the
    // points it has seen and take in only the new ones.
    unsigned long long getStream() const { return stream_; }
    unsigned long long getFirstIndex() const { return appended_ - static_cast<unsigned long long>(count_); }
    int getCapacity() const { return capacity_; }
    Range* getXRange() const { return x_; }
    Range* getYRange() const { return y_; }
    // The extent of x (0 to the capacity) and the y limits of the y range.
    float getXMinimum() const { return 0.0f; }
    float getXMaximum() const { return static_cast<float>(getCapacity()); }
    float getYMinimum() const { return yMinimum_; }
    float getYMaximum() const { return yMaximum_; }
    // The smallest and largest of the values held; 0 when there are none.
    int getYExtremes(float& low, float& high) const;

protected:
    // The buffer itself, point 0 first, for series that fill it their own way (taking
    // it counts as a change).
    std::span<float> values();
    std::span<const float> values() const { return {orderedValues(), static_cast<size_t>(capacity_)}; }
    // A larger count takes the points after the old count in, as appending does;
    // a smaller one drops the newest.
    void setCount(int count);
    // Marks a change: a new revision, and a new stream.
    void touch();

private:
    // Follows `range` as the x (or y) range in place of the present one.
    void followX(Range* range);
    void followY(Range* range);
    int rangeChanged(Parameter& parameter, Range*& range, SubRange& sub, bool isX);
    // Names the sub-range after the range and takes the range's size or limits.
    void takeRange(Range& range, SubRange& sub, bool isX);
    static int capacityOf(const Range& x);

    Range* x_ = nullptr;
    Range* y_ = nullptr;
    // The points lie at [first_, first_ + capacity_) of the buffer. A long series has
    // room for as many again behind them: full, it drops its oldest points by moving on,
    // and its points are moved back to the start only when new ones would run past the
    // end, once in capacity - n appends of n points, not at every append. A series of
    // up to kRollingFrom points (the scope's traces) has no room behind and moves its
    // points at each append: at most 256 KiB, and its buffer stays the size of its points.
    static constexpr int kRollingFrom = 1 << 16;
    std::vector<float> values_;
    int capacity_ = 0;
    int room_ = 0; // behind the points
    int first_ = 0;
    int count_ = 0;
    SubRange ySub_;
    SubRange xSub_;
    float yMinimum_ = 0.0f;
    float yMaximum_ = 0.0f;
    unsigned long long revision_ = 0;
    unsigned long long stream_ = 0;
    // Points appended in this stream, those dropped since included.
    unsigned long long appended_ = 0;
};
