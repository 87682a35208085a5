#pragma once
// CVTimePoints: the trace of a scope channel that shows the Time signal: its values
// are the times of the points, computed once: point k was taken k sample periods after
// the first (0, P, 2P, ...); before the scope has chosen its period, the time axis
// shared out over the points (0, T/N, 2T/N, ... for a trace time T and N points).
// Appending only counts the points that arrived.

#include "displays/CVPoints.h"

class CVTimePoints : public CVPoints
{
    CV_CLASS(CVTimePoints)
public:
    CVTimePoints() = default;
    CVTimePoints(Range& x, Range& y);
    ~CVTimePoints() override;

    int setXRange(Range& x, int flag) override;
    int setYRange(Range& y, int flag) override;
    // count := min(count + n, capacity) for n >= 1; src is not read.
    void append(const float* src, int n) override;
    // count := 0; the times stay.
    void clear() override;

    // The seconds between two points as the acquisition takes them; the times follow.
    // 0: none chosen yet.
    void setSamplePeriod(float period);
    float samplePeriod() const { return period_; }

    // The times: k times the sample period; without one, accumulated in single
    // precision from 0 by (y maximum - y minimum) / capacity.
    void rebuildTimes();

private:
    float period_ = 0.0f;
};
