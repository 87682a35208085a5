#pragma once
// SpanMeanMeterDispView: the display view of a span/mean meter, titled by its signal's name.

#include "monitors/MeterDispView.h"

class SpanMeanMeterDispView : public MeterDispView
{
    CV_CLASS(SpanMeanMeterDispView)
public:
    SpanMeanMeterDispView() = default;
    SpanMeanMeterDispView(Meter* meter, QWidget* parent, int width, int height);
    ~SpanMeanMeterDispView() override;
};
