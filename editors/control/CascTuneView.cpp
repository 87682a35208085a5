/*
 * Builds four gain rows for a CASC mode and keeps their controls in creation order, which rebind
 * walks with a running index to move them to another mode.
 */
#include "editors/control/CascTuneView.h"

#include "control/CASC.h"
#include "editors/control/TuneRows.h"

CV_REGISTER(CascTuneView, CtrlGroupBox)

CascTuneView::CascTuneView() = default;

CascTuneView::CascTuneView(CASC* mode, QWidget* parent, int width, int height)
    : CtrlGroupBox(7451, VFrame::fromSize(width, height), parent), mode_(mode)
{
    if (!mode_)
        return;
    for (int g = 0; g < 4; ++g) {
        TuneRows::RowFrames frames = TuneRows::fourGainRows()[g];
        if (g == 0) {
            // The first edit line sits level with its range button.
            frames.line[1] = 0.10;
            frames.line[3] = 0.11;
        }
        TuneRows::addGainRow(this, mode_->gains.parm(g), frames, controls_);
    }
}

CascTuneView::~CascTuneView() = default;

bool CascTuneView::rebind(VObject* model)
{
    auto* mode = cvCast<CASC>(model);
    // A model of another type is refused, and so is none once a mode is shown.
    if (model ? !mode : mode_ != nullptr)
        return false;
    // Only none for none succeeds here: a group made without a mode has no controls to bind.
    if (!mode_ || !mode)
        return mode_ == mode;
    size_t at = 0;
    for (int g = 0; g < 4; ++g)
        TuneRows::rebindGainRow(controls_, at, mode->gains.parm(g));
    mode_ = mode;
    return true;
}
