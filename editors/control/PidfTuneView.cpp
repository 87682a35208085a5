/*
 * Shows the gain rows of a PIDF mode and can move them to another PIDF mode without rebuilding
 * them.
 */
#include "editors/control/PidfTuneView.h"

#include "control/PIDF.h"
#include "editors/control/TuneRows.h"

CV_REGISTER(PidfTuneView, CtrlGroupBox)

PidfTuneView::PidfTuneView() = default;

PidfTuneView::PidfTuneView(PIDF* mode, QWidget* parent, int width, int height)
    : CtrlGroupBox(7432, VFrame::fromSize(width, height), parent), mode_(mode)
{
    if (!mode_)
        return;
    for (int g = PIDF::GainP; g <= PIDF::GainF; ++g)
        TuneRows::addGainRow(this, mode_->gainParm(g), TuneRows::fourGainRows()[g], controls_);
}

PidfTuneView::~PidfTuneView() = default;

bool PidfTuneView::rebind(VObject* model)
{
    auto* mode = cvCast<PIDF>(model);
    if (model ? !mode : mode_ != nullptr)
        return false;
    // Null for a group without a mode succeeds with nothing to do; a mode for such a group is
    // refused, as it has no rows to rebind.
    if (!mode_ || !mode)
        return mode_ == mode;
    size_t at = 0;
    for (int g = PIDF::GainP; g <= PIDF::GainF; ++g)
        TuneRows::rebindGainRow(controls_, at, mode->gainParm(g));
    mode_ = mode;
    return true;
}
