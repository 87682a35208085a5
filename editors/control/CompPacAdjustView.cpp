/*
 * Builds one row for a compensator's convergence rate and one for its limit, and moves both to
 * another compensator on rebind, going through the stored controls in creation order.
 */
#include "editors/control/CompPacAdjustView.h"

#include "control/PacCompensator.h"
#include "editors/control/TuneRows.h"

CV_REGISTER(CompPacAdjustView, CtrlGroupBox)

CompPacAdjustView::CompPacAdjustView() = default;

CompPacAdjustView::CompPacAdjustView(PacCompensator* compensator, QWidget* parent, int width, int height)
    : CtrlGroupBox(8432, VFrame::fromSize(width, height), parent), compensator_(compensator)
{
    if (!compensator_)
        return;
    const TuneRows::RowFrames rate{
        {0.05, 0.19, 0.45, 0.18}, {0.505, 0.19, 0.35, 0.18}, {0.05, 0.39, 0.90, 0.12}};
    // The same layout as the rate row, 0.40 lower: 0.19 becomes 0.59 and 0.39 becomes 0.79.
    const TuneRows::RowFrames limit{
        {0.05, 0.59, 0.45, 0.18}, {0.505, 0.59, 0.35, 0.18}, {0.05, 0.79, 0.90, 0.12}};
    TuneRows::addGainRow(this, compensator_->convergenceRate, rate, controls_);
    TuneRows::addGainRow(this, compensator_->limit, limit, controls_);
}

CompPacAdjustView::~CompPacAdjustView() = default;

bool CompPacAdjustView::rebind(VObject* model)
{
    auto* compensator = cvCast<PacCompensator>(model);
    if (model ? !compensator : compensator_ != nullptr)
        return false;
    // Only none for none succeeds, since a group made without a compensator has no rows.
    if (!compensator_ || !compensator)
        return compensator_ == compensator;
    size_t at = 0;
    // The index runs on from the first row into the second, so this order must match the
    // constructor's.
    if (!TuneRows::rebindGainRow(controls_, at, compensator->convergenceRate) ||
        !TuneRows::rebindGainRow(controls_, at, compensator->limit))
        return false;
    compensator_ = compensator;
    return true;
}
