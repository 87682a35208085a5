/*
 * Lays out two rows, each a label and a choice box, over the signal lists of one timed meter. The
 * boxes are made once; rebind points them at another meter's lists.
 */
#include "monitors/TimedMeterDefView.h"

#include "displays/TimedMeter.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(TimedMeterDefView, CtrlGroupBox)

TimedMeterDefView::TimedMeterDefView(Meter* meter, QWidget* parent, int width, int height)
    : CtrlGroupBox(5441, VFrame::fromSize(width, height), parent), meter_(meter),
      meterClass_(meter ? meter->iam() : nullptr)
{
    // Null for a meter of another kind; the second box is then made without a list.
    auto* timed = cvCast<TimedMeter>(meter);
    label1_ = new StrTextBox(5437, VFrame::fractions(0.015, 0.3, 0.31, 0.3), this);
    signal1_ =
        new ChoiceBox(meter ? &meter->signalList : nullptr, VFrame::fractions(0.35, 0.3, 0.625, 0.3), this);
    label2_ = new StrTextBox(5437, VFrame::fractions(0.015, 0.625, 0.31, 0.3), this);
    signal2_ = new ChoiceBox(timed ? &timed->signal2List : nullptr,
                             VFrame::fractions(0.35, 0.625, 0.625, 0.3), this);
}

TimedMeterDefView::~TimedMeterDefView() = default;

bool TimedMeterDefView::rebind(VObject* model)
{
    auto* timed = cvCast<TimedMeter>(model);
    // The class must match exactly, not just derive from TimedMeter; on a refusal the boxes keep
    // their present meter.
    if (!timed || timed->iam() != meterClass_)
        return false;
    meter_ = timed;
    signal1_->setup(&timed->signalList);
    signal2_->setup(&timed->signal2List);
    return true;
}
