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
