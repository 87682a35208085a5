/*
 * Lays out the rate group for a System and can move its controls to another one. The two captions
 * are made in any case, the five bound controls only when there is a System. They are made
 * together, so maxBox_ stands for all of them when rebind asks whether they exist.
 */
#include "shell/UpdateRateView.h"

#include "core/system/System.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TextLine.h"
#include "platform/viewutil/TrigButton.h"

CV_REGISTER(UpdateRateView, CtrlGroupBox)

UpdateRateView::UpdateRateView() = default;

UpdateRateView::UpdateRateView(System* system, QWidget* parent, int width, int height)
    : CtrlGroupBox(2053, VFrame::fromSize(width, height), parent), system_(system)
{
    maxCaption_ = new StrTextBox(2054, VFrame::fractions(0.01, 0.22, 0.40, 0.24), this);
    rateCaption_ = new StrTextBox(2053, VFrame::fractions(0.01, 0.48, 0.40, 0.24), this);
    if (!system)
        return;
    // Each rate is bound more than once: the number after the parameter picks which part of it a
    // box shows, here 0 and 1 side by side.
    maxBox_ = new TextBxView(&system->maxRate, 0, VFrame::fractions(0.42, 0.22, 0.30, 0.24), this);
    maxUnits_ = new TextBxView(&system->maxRate, 1, VFrame::fractions(0.73, 0.22, 0.26, 0.24), this);
    rateLine_ = new TextLine(&system->updateRate, VFrame::fractions(0.42, 0.47, 0.30, 0.265), this);
    rateUnits_ = new TextBxView(&system->updateRate, 1, VFrame::fractions(0.73, 0.48, 0.26, 0.24), this);
    maxButton_ = new TrigButton(&system->applyMaxRate, Text::resource(2054),
                                VFrame::fractions(0.10, 0.74, 0.80, 0.24), this);
}

UpdateRateView::~UpdateRateView() = default;

bool UpdateRateView::rebind(VObject* model)
{
    auto* system = cvCast<System>(model);
    // The cast gives null both for no model and for an object of another class; testing model
    // tells them apart, and just the second is refused here.
    if (!system && model)
        return false;
    // The rate controls are made only for a System.
    if ((system == nullptr) != (maxBox_ == nullptr))
        return false;
    system_ = system;
    if (!system_)
        return true;
    maxBox_->rebindParameter(&system_->maxRate);
    maxUnits_->rebindParameter(&system_->maxRate);
    rateLine_->rebindParameter(&system_->updateRate);
    rateUnits_->rebindParameter(&system_->updateRate);
    maxButton_->rebindParameter(&system_->applyMaxRate);
    return true;
}
