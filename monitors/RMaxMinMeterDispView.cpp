/*
 * Sets up a two-row meter display by passing the running max/min kind to MeterDispView and handing
 * build() one label for each row.
 */
#include "monitors/RMaxMinMeterDispView.h"

#include "displays/Meter.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(RMaxMinMeterDispView, MeterDispView)

RMaxMinMeterDispView::RMaxMinMeterDispView(Meter* meter, QWidget* parent, int width, int height)
    : MeterDispView(meter, Meter::KindRunningMaxMin, parent, width, height, 0)
{
    build(new StrTextBox(5450, labelFrame(0), this), new StrTextBox(5451, labelFrame(1), this));
}

RMaxMinMeterDispView::~RMaxMinMeterDispView() = default;
