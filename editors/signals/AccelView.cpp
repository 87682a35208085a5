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
