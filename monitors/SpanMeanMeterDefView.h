#pragma once
// SpanMeanMeterDefView: the "Span / Mean Definition" row of the meter editor: the
// signal and sensitivity of the peak/valley row.

#include "monitors/PeakValleyMeterDefView.h"

class SpanMeanMeterDefView : public PeakValleyMeterDefView
{
    CV_CLASS(SpanMeanMeterDefView)
public:
    SpanMeanMeterDefView() = default;
    SpanMeanMeterDefView(Meter* meter, QWidget* parent, int width, int height);
    ~SpanMeanMeterDefView() override;
};
