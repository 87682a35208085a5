/*
 * Builds a meter editor group with a signal choice and a sensitivity line with its unit, and can
 * move these controls to another meter in place. The public constructor passes its own caption to
 * the protected one, which lets a derived view reuse the layout under another caption. The class
 * of the first meter is remembered and decides which models rebind() accepts.
 */
#include "monitors/PeakValleyMeterDefView.h"

#include "displays/PeakValleyMeter.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

CV_REGISTER(PeakValleyMeterDefView, CtrlGroupBox)

PeakValleyMeterDefView::PeakValleyMeterDefView(Meter* meter, QWidget* parent, int width, int height)
    : PeakValleyMeterDefView(5438, meter, parent, width, height)
{
}

PeakValleyMeterDefView::PeakValleyMeterDefView(int captionId, Meter* meter, QWidget* parent, int width,
                                               int height)
    : CtrlGroupBox(captionId, VFrame::fromSize(width, height), parent), meter_(meter),
      meterClass_(meter ? meter->iam() : nullptr)
{
    // Any Meter supplies the signal list, but only a PeakValleyMeter has a sensitivity; for others
    // the line and unit box are built on a null Number.
    auto* peakValley = cvCast<PeakValleyMeter>(meter);
    Number* sensitivity = peakValley ? &peakValley->sensitivity : nullptr;
    // Each label stands level with its control, so the two rows never touch.
    signalLabel_ = new StrTextBox(5437, VFrame::fractions(0.015, 0.3, 0.31, 0.3), this);
    signal_ =
        new ChoiceBox(meter ? &meter->signalList : nullptr, VFrame::fractions(0.35, 0.3, 0.625, 0.3), this);
    sensitivityLabel_ = new StrTextBox(5439, VFrame::fractions(0.015, 0.62, 0.31, 0.3), this);
    unit_ = new TextBxView(sensitivity, 1, VFrame::fractions(0.67, 0.62, 0.3, 0.3), this);
    sensitivity_ = new VfyEditLineView(sensitivity, VFrame::fractions(0.35, 0.62, 0.3, 0.3), this);
}

PeakValleyMeterDefView::~PeakValleyMeterDefView() = default;

bool PeakValleyMeterDefView::rebind(VObject* model)
{
    auto* peakValley = cvCast<PeakValleyMeter>(model);
    // The class must match exactly: an object of a derived class passes the cast but is still
    // refused. Refusing comes before any change, so the old bindings stay whole.
    if (!peakValley || peakValley->iam() != meterClass_)
        return false;
    meter_ = peakValley;
    signal_->setup(&peakValley->signalList);
    unit_->setupNumber(&peakValley->sensitivity, 1);
    sensitivity_->setupNumber(&peakValley->sensitivity);
    return true;
}
