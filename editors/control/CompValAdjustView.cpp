/*
 * Puts one row of controls on a compensator's convergence rate and can later move those same
 * controls to another compensator. The constructor fills controls_ through TuneRows and rebind
 * walks the same vector, so both must agree on the rows and their order.
 */
#include "editors/control/CompValAdjustView.h"

#include "control/CompensatorValues.h"
#include "editors/control/TuneRows.h"

CV_REGISTER(CompValAdjustView, CtrlGroupBox)

CompValAdjustView::CompValAdjustView() = default;

CompValAdjustView::CompValAdjustView(CompensatorValues* compensator, QWidget* parent, int width, int height)
    : CtrlGroupBox(8432, VFrame::fromSize(width, height), parent), compensator_(compensator)
{
    if (!compensator_)
        return;
    const TuneRows::RowFrames row{
        {0.05, 0.32, 0.45, 0.315}, {0.505, 0.32, 0.35, 0.315}, {0.05, 0.70, 0.90, 0.21}};
    TuneRows::addGainRow(this, compensator_->convergenceRate, row, controls_);
}

CompValAdjustView::~CompValAdjustView() = default;

bool CompValAdjustView::rebind(VObject* model)
{
    auto* compensator = cvCast<CompensatorValues>(model);
    // A model that is no compensator is refused; a null model is refused while the group has a
    // compensator.
    if (model ? !compensator : compensator_ != nullptr)
        return false;
    // At least one side is null here, so this succeeds only when both are.
    if (!compensator_ || !compensator)
        return compensator_ == compensator;
    // A compensator of another class (a PAC one) shows more rows than this group has.
    if (compensator->iam() != compensator_->iam())
        return false;
    // compensator_ moves only after the row has taken the new rate.
    size_t at = 0;
    if (!TuneRows::rebindGainRow(controls_, at, compensator->convergenceRate))
        return false;
    compensator_ = compensator;
    return true;
}
