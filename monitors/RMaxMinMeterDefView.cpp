/*
 * Builds a meter editor group with one signal choice and can point it at another meter without
 * rebuilding it.
 */
#include "monitors/RMaxMinMeterDefView.h"

#include "displays/Meter.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(RMaxMinMeterDefView, CtrlGroupBox)

RMaxMinMeterDefView::RMaxMinMeterDefView(Meter* meter, QWidget* parent, int width, int height)
    : CtrlGroupBox(5436, VFrame::fromSize(width, height), parent), meter_(meter),
      meterClass_(meter ? meter->iam() : nullptr)
{
    label_ = new StrTextBox(5437, VFrame::fractions(0.015, 0.1, 0.31, 0.8), this);
    signal_ =
        new ChoiceBox(meter ? &meter->signalList : nullptr, VFrame::fractions(0.35, 0.1, 0.625, 0.8), this);
}

RMaxMinMeterDefView::~RMaxMinMeterDefView() = default;

bool RMaxMinMeterDefView::rebind(VObject* model)
{
    auto* meter = cvCast<Meter>(model);
    // The class must equal that of the meter the view was made for; on refusal the choice box
    // keeps its present list.
    if (!meter || meter->iam() != meterClass_)
        return false;
    meter_ = meter;
    signal_->setup(&meter->signalList);
    return true;
}
