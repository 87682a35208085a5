#pragma once
// SRangeSlider: a range slider over a SubRange: the track is the parent range,
// the band the sub-range. Dragging the band moves the sub-range (its width
// stays), dragging an end of the band moves that end. Horizontal when the
// slider is wider than high, else vertical (the minimum at the bottom). While
// refresh is off it does not follow the sub-range's changes.

#include "platform/viewutil/VControl.h"

#include <functional>

class SubRange;

class SRangeSlider : public VControl
{
    CV_CLASS(SRangeSlider)
public:
    SRangeSlider();
    SRangeSlider(SubRange* subRange, const VFrame& frame, QWidget* parent, int style = 0);
    ~SRangeSlider() override;

    void setup(SubRange* subRange);
    SubRange* getSubRange() const;
    void refreshOn(int on);
    bool isVertical() const { return height() > width(); }

    // Sets the band to [minimum, maximum] (kept inside the parent range) as a drag
    // would; 1 when the sub-range took it.
    int setSpan(double minimum, double maximum);
    // The band in pixels along the slider (from its start).
    void bandPixels(int& from, int& to) const;

    void refresh() override;
    // Told each time the slider follows a change of its sub-range (a drag of its own
    // included), so that what shows the sub-range (a graph's axis) can follow it too.
    void setFollowed(std::function<void()> followed) { followed_ = std::move(followed); }

private:
    friend class SRangeSliderTrack;
    bool refreshOn_ = true;
    std::function<void()> followed_;
};
