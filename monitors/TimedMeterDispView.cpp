#include "monitors/TimedMeterDispView.h"

#include "displays/TimedMeter.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(TimedMeterDispView, MeterDispView)

TimedMeterDispView::TimedMeterDispView(Meter* meter, QWidget* parent, int width, int height)
    : MeterDispView(meter, parent, width, height, 5456)
{
    auto* timed = cvCast<TimedMeter>(meter);
    build(new TextBxView(meter ? &meter->signalList : nullptr, labelFrame(0), this),
          new TextBxView(timed ? &timed->signal2List : nullptr, labelFrame(1), this));
}

TimedMeterDispView::~TimedMeterDispView() = default;
