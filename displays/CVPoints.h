#pragma once
// CVPoints: the trace of one scope channel: the values of a measured signal by point
// number, the newest kept when more arrive (a rolling window of the scope's points
// per trace), limited by the channel's copy of its signal's range. The graph window
// reads it; the scope's acquisition appends to it.

#include "platform/parameters/XYData.h"

class CVPoints : public XYData
{
    CV_CLASS(CVPoints)
public:
    CVPoints() = default;
    // Sized to the x range (the scope's point count), all values 0, count 0, the y
    // limits of the y range.
    CVPoints(Range& x, Range& y) : XYData(x, y) {}
    ~CVPoints() override;
};
