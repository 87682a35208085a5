#pragma once
// PeakValleyMeterDispView: the display view of a peak/valley meter, titled by its signal's name.

#include "monitors/MeterDispView.h"

class PeakValleyMeterDispView : public MeterDispView
{
    CV_CLASS(PeakValleyMeterDispView)
public:
    PeakValleyMeterDispView() = default;
    PeakValleyMeterDispView(Meter* meter, QWidget* parent, int width, int height);
    ~PeakValleyMeterDispView() override;
};
