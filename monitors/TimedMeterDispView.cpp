/*
 * Shows a timed meter with two labels that are bound to its signal lists. The constructor hands
 * them to the base through build, and bindLabels later points the same two controls at another
 * meter.
 */
#include "monitors/TimedMeterDispView.h"

#include "displays/TimedMeter.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(TimedMeterDispView, MeterDispView)

TimedMeterDispView::TimedMeterDispView(Meter* meter, QWidget* parent, int width, int height)
    : MeterDispView(meter, Meter::KindTimed, parent, width, height, 5456)
{
    auto* timed = cvCast<TimedMeter>(meter);
    build(new TextBxView(meter ? &meter->signalList : nullptr, labelFrame(0), this),
          new TextBxView(timed ? &timed->signal2List : nullptr, labelFrame(1), this));
}

TimedMeterDispView::~TimedMeterDispView() = default;

void TimedMeterDispView::bindLabels(Meter& meter)
{
    auto* timed = cvCast<TimedMeter>(&meter);
    // The label controls come back under a general type, so the cast checks for a TextBxView and
    // passes over anything else.
    if (auto* first = dynamic_cast<TextBxView*>(labelControl(0)))
        first->rebindParameter(&meter.signalList);
    if (auto* second = dynamic_cast<TextBxView*>(labelControl(1)))
        second->rebindParameter(timed ? &timed->signal2List : nullptr);
}
