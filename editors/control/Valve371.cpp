/*
 * Builds three value rows and a setup button on one driver's parameters, and can later move those
 * controls to another driver. The constructor and rebind must cover the same rows, or one would
 * stay on the former driver.
 */
#include "editors/control/Valve371.h"

#include "control/valves/Driver371.h"
#include "platform/viewutil/NumberScrollBar.h"

CV_REGISTER(Valve371, CtrlGroupBox)

using namespace ValvePanelParts;

Valve371::Valve371() = default;

Valve371::Valve371(Driver371* driver, QWidget* parent, int width, int height)
    : CtrlGroupBox(8410, VFrame::fromSize(width, height), parent), driver_(driver)
{
    if (!driver_)
        return;
    // The frame index counts within a column: 0 serves both balance on the left and dither
    // amplitude on the right.
    rows_[BalanceA] = makeValueRow(this, driver_->balanceA(), 8403, 8404, Left, row371(0));
    rows_[DitherAmplitude] = makeValueRow(this, driver_->ditherAmplitude(), 8406, 8408, Right, row371(0));
    rows_[DitherFrequency] = makeValueRow(this, driver_->ditherFrequency(), 8407, 8409, Right, row371(1));
    setup_ = makeSetupButton(this, driver_->setupTrigger, 0.80, 0.16);
    rows_[BalanceA].scrollBar->disablePaging();
}

Valve371::~Valve371() = default;

bool Valve371::rebind(VObject* model)
{
    return rebindDriver(driver_, model, [this](Driver371& driver) {
        rebindValueRow(rows_[BalanceA], driver.balanceA());
        rebindValueRow(rows_[DitherAmplitude], driver.ditherAmplitude());
        rebindValueRow(rows_[DitherFrequency], driver.ditherFrequency());
        rebindSetupButton(setup_, driver.setupTrigger);
    });
}
