/*
 * Sets up a two-row meter display by passing the peak/valley kind to MeterDispView and handing
 * build() one label for each row.
 */
#include "monitors/PeakValleyMeterDispView.h"

#include "displays/Meter.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(PeakValleyMeterDispView, MeterDispView)

PeakValleyMeterDispView::PeakValleyMeterDispView(Meter* meter, QWidget* parent, int width, int height)
    : MeterDispView(meter, Meter::KindPeakValley, parent, width, height, 0)
{
    build(new StrTextBox(5452, labelFrame(0), this), new StrTextBox(5453, labelFrame(1), this));
}

PeakValleyMeterDispView::~PeakValleyMeterDispView() = default;
