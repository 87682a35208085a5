/*
 * Shows a Readout output's signal choice, gain and offset, with each control bound straight to a
 * parameter inside the output. Gain and offset each have an edit line and a unit box on the same
 * Number, so rebind has to move both of them together. The captions and the per-volt text depend
 * on no output and stay as they were built.
 */
#include "editors/signals/OutSignalReadoutView.h"

#include "outputs/Readout.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

CV_REGISTER(OutSignalReadoutView, CtrlGroupBox)

namespace {
// Fractions of the group's width. The edit line starts at 0.35 and ends near 0.589 (0.35 + 16/67),
// the unit box starts near 0.612 (41/67) and, being 0.24 wide, ends near 0.852, just short of the
// per-volt text at 0.86.
constexpr double kLineWidth = 16.0 / 67.0;
constexpr double kUnitX = 41.0 / 67.0;
constexpr int kShowUnit = 1;
} // namespace

OutSignalReadoutView::OutSignalReadoutView() = default;

OutSignalReadoutView::OutSignalReadoutView(Readout* output, QWidget* parent, int width, int height)
    : CtrlGroupBox(4430, VFrame::fromSize(width, height), parent), output_(output)
{
    Number* gain = output_ ? &output_->scale : nullptr;
    Number* offset = output_ ? &output_->offset : nullptr;
    signalCaption_ = new StrTextBox(4431, VFrame::fractions(0.01, 0.2, 0.295, 0.22), this);
    signalBox_ = new ChoiceBox(output_ ? &output_->signalChoice : nullptr,
                               VFrame::fractions(0.35, 0.2, 0.625, 0.22), this);
    gainCaption_ = new StrTextBox(4433, VFrame::fractions(0.01, 0.46, 0.295, 0.22), this);
    gainLine_ = new VfyEditLineView(gain, VFrame::fractions(0.35, 0.45, kLineWidth, 0.22), this);
    gainUnit_ = new TextBxView(gain, kShowUnit, VFrame::fractions(kUnitX, 0.46, 0.24, 0.22), this);
    perVolt_ = new StrTextBox(4436, VFrame::fractions(0.86, 0.46, 0.13, 0.22), this);
    offsetCaption_ = new StrTextBox(4435, VFrame::fractions(0.01, 0.72, 0.295, 0.22), this);
    offsetLine_ = new VfyEditLineView(offset, VFrame::fractions(0.35, 0.7, kLineWidth, 0.22), this);
    offsetUnit_ = new TextBxView(offset, kShowUnit, VFrame::fractions(0.61, 0.72, 0.24, 0.22), this);
}

OutSignalReadoutView::~OutSignalReadoutView() = default;

bool OutSignalReadoutView::rebind(VObject* model)
{
    auto* output = cvCast<Readout>(model);
    // signalBox_ stands for all the controls, since the sized constructor makes them together.
    if (!output || !output_ || !signalBox_)
        return false;
    output_ = output;
    signalBox_->rebindParameter(&output_->signalChoice);
    gainLine_->rebindParameter(&output_->scale);
    gainUnit_->rebindParameter(&output_->scale);
    offsetLine_->rebindParameter(&output_->offset);
    offsetUnit_->rebindParameter(&output_->offset);
    return true;
}
