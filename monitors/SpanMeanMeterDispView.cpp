/*
 * Selects the span/mean kind for the base view and gives it two fixed text labels, bound to no
 * parameter of the meter.
 */
#include "monitors/SpanMeanMeterDispView.h"

#include "displays/Meter.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(SpanMeanMeterDispView, MeterDispView)

SpanMeanMeterDispView::SpanMeanMeterDispView(Meter* meter, QWidget* parent, int width, int height)
    : MeterDispView(meter, Meter::KindSpanMean, parent, width, height, 0)
{
    build(new StrTextBox(5454, labelFrame(0), this), new StrTextBox(5455, labelFrame(1), this));
}

SpanMeanMeterDispView::~SpanMeanMeterDispView() = default;
