/*
 * Hosts the shared compensation controls for an external input and passes them that input's accel
 * settings, both when built and on rebind.
 */
#include "editors/signals/AccelExtView.h"

#include "signals/AccelCompExtInput.h"

CV_REGISTER(AccelExtView, CtrlGroupBox)

AccelExtView::AccelExtView() = default;

AccelExtView::AccelExtView(AccelCompExtInput* input, QWidget* parent, int width, int height)
    : CtrlGroupBox(3455, VFrame::fromSize(width, height), parent), input_(input)
{
    controls_.build(this, input_ ? &input_->accel : nullptr);
}

AccelExtView::~AccelExtView() = default;

bool AccelExtView::rebind(VObject* model)
{
    auto* input = cvCast<AccelCompExtInput>(model);
    // A null model is accepted only while the view has no input; a view without one may still take
    // a real input.
    if (model ? !input : input_ != nullptr)
        return false;
    input_ = input;
    controls_.rebind(input_ ? &input_->accel : nullptr);
    return true;
}
