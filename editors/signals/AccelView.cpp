/*
 * Hosts the shared compensation controls for a DC input, handing them its accel settings at
 * construction and again on rebind.
 */
#include "editors/signals/AccelView.h"

#include "signals/AccelCompDCInput.h"

CV_REGISTER(AccelView, CtrlGroupBox)

AccelView::AccelView() = default;

AccelView::AccelView(AccelCompDCInput* input, QWidget* parent, int width, int height)
    : CtrlGroupBox(3455, VFrame::fromSize(width, height), parent), input_(input)
{
    controls_.build(this, input_ ? &input_->accel : nullptr);
}

AccelView::~AccelView() = default;

bool AccelView::rebind(VObject* model)
{
    auto* input = cvCast<AccelCompDCInput>(model);
    // Refuses a model of another class, and null while an input is shown; the view is then left
    // unchanged.
    if (model ? !input : input_ != nullptr)
        return false;
    input_ = input;
    controls_.rebind(input_ ? &input_->accel : nullptr);
    return true;
}
