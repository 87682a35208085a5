#pragma once
// TimedMeterDispView: the display view of a timed meter: "Timed", then for each of
// its two signals the signal's name, its latest sample and the unit.

#include "monitors/MeterDispView.h"

class TimedMeter;

class TimedMeterDispView : public MeterDispView
{
    CV_CLASS(TimedMeterDispView)
public:
    TimedMeterDispView() = default;
    TimedMeterDispView(Meter* meter, QWidget* parent, int width, int height);
    ~TimedMeterDispView() override;

protected:
    // The two labels name the meter's two signals.
    void bindLabels(Meter& meter) override;
};
