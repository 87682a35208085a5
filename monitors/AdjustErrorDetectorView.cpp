/*
 * Builds a maximum and a minimum error row with no parameters at first and lets setMode fill them.
 * The constructor and rebind both go through setMode, so the mode held and the parameters shown
 * change together.
 */
#include "monitors/AdjustErrorDetectorView.h"

#include "control/ErrorCtrlMode.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(AdjustErrorDetectorView, CtrlGroupBox)

AdjustErrorDetectorView::AdjustErrorDetectorView() = default;

AdjustErrorDetectorView::AdjustErrorDetectorView(ErrorCtrlMode* mode, QWidget* parent, int width, int height)
    : CtrlGroupBox(6411, VFrame::fromSize(width, height), parent)
{
    new StrTextBox(6406, VFrame::fractions(0.01, 0.21, 0.345, 0.19), this);
    maximum_ = NumberRow(nullptr,
                         {VFrame::fractions(0.355, 0.2, 0.32, 0.205), VFrame::fractions(0.7, 0.21, 0.29, 0.19),
                          VFrame::fractions(0.05, 0.42, 0.9, 0.14)},
                         this, true);
    new StrTextBox(6404, VFrame::fractions(0.01, 0.61, 0.345, 0.19), this);
    minimum_ = NumberRow(nullptr,
                         {VFrame::fractions(0.355, 0.6, 0.32, 0.205), VFrame::fractions(0.7, 0.61, 0.29, 0.19),
                          VFrame::fractions(0.05, 0.82, 0.9, 0.14)},
                         this, true);
    setMode(mode);
}

AdjustErrorDetectorView::~AdjustErrorDetectorView() = default;

bool AdjustErrorDetectorView::rebind(VObject* model)
{
    auto* shown = cvCast<ErrorCtrlMode>(model);
    // A null model is accepted and empties both rows, while an object of another class is refused
    // with the shown mode untouched.
    if (model && !shown)
        return false;
    setMode(shown);
    return true;
}

void AdjustErrorDetectorView::setMode(ErrorCtrlMode* mode)
{
    mode_ = mode;
    // The rows point at parameters that live inside the mode object, so the mode is tested before
    // a member's address is taken.
    maximum_.setup(mode ? &mode->maxErrorParm : nullptr);
    minimum_.setup(mode ? &mode->minErrorParm : nullptr);
}
