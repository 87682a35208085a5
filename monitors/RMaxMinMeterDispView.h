#pragma once
// RMaxMinMeterDispView: the display view of a running maximum/minimum meter, titled by its signal's name.

#include "monitors/MeterDispView.h"

class RMaxMinMeterDispView : public MeterDispView
{
    CV_CLASS(RMaxMinMeterDispView)
public:
    RMaxMinMeterDispView() = default;
    RMaxMinMeterDispView(Meter* meter, QWidget* parent, int width, int height);
    ~RMaxMinMeterDispView() override;
};
