/*
 * Lays out two labelled choice boxes and points them at one error detector's maximum and minimum
 * action choices. The constructor and rebind both go through setDetector, which passes null to
 * both boxes when there is no detector.
 */
#include "monitors/ErrorDetActionView.h"

#include "outputs/detectors/ErrorDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(ErrorDetActionView, CtrlGroupBox)

ErrorDetActionView::ErrorDetActionView() = default;

ErrorDetActionView::ErrorDetActionView(ErrorDetector* detector, QWidget* parent, int width, int height)
    : CtrlGroupBox(6410, VFrame::fromSize(width, height), parent)
{
    new StrTextBox(6409, VFrame::fractions(0.01, 0.26, 0.345, 0.33), this);
    new StrTextBox(6408, VFrame::fractions(0.01, 0.63, 0.345, 0.33), this);
    maxAction_ = new ChoiceBox(nullptr, VFrame::fractions(0.355, 0.24, 0.625, 0.33), this);
    minAction_ = new ChoiceBox(nullptr, VFrame::fractions(0.355, 0.61, 0.625, 0.33), this);
    // Comes last, because setDetector uses both boxes.
    setDetector(detector);
}

ErrorDetActionView::~ErrorDetActionView() = default;

bool ErrorDetActionView::rebind(VObject* model)
{
    auto* shown = cvCast<ErrorDetector>(model);
    // A null model is accepted and shows no detector; an object of another type is refused.
    if (model && !shown)
        return false;
    setDetector(shown);
    return true;
}

void ErrorDetActionView::setDetector(ErrorDetector* detector)
{
    detector_ = detector;
    maxAction_->setup(detector ? &detector->getMaxActionChoice() : nullptr);
    minAction_->setup(detector ? &detector->getActionChoice() : nullptr);
}
