/*
 * Adds nothing to the peak/valley row but the number 5440 handed to the base constructor.
 */
#include "monitors/SpanMeanMeterDefView.h"

CV_REGISTER(SpanMeanMeterDefView, PeakValleyMeterDefView)

SpanMeanMeterDefView::SpanMeanMeterDefView(Meter* meter, QWidget* parent, int width, int height)
    : PeakValleyMeterDefView(5440, meter, parent, width, height)
{
}

SpanMeanMeterDefView::~SpanMeanMeterDefView() = default;
