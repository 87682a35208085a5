/*
 * Puts the polarity and balance controls choices of a dual 371 driver side by side as radio
 * groups, and rebinds both in place through rebindDriver.
 */
#include "editors/control/ValveSetupDual371.h"

#include "control/valves/DriverDual371.h"
#include "editors/control/ValvePanelParts.h"
#include "platform/viewutil/ExclusiveListGrp.h"

CV_REGISTER(ValveSetupDual371, CtrlContainer)

ValveSetupDual371::ValveSetupDual371() = default;

ValveSetupDual371::ValveSetupDual371(DriverDual371* driver, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), driver_(driver)
{
    // Without a driver no groups are made, so both accessors return null.
    if (!driver_)
        return;
    polarity_ = ValvePanelParts::makeRadioGroup(this, driver_->polarity, 8412, 0.01, 0.01, 0.48, 0.98);
    balanceControls_ =
        ValvePanelParts::makeRadioGroup(this, driver_->balanceControls(), 8416, 0.51, 0.01, 0.48, 0.98);
    polarity_->show();
    balanceControls_->show();
}

ValveSetupDual371::~ValveSetupDual371() = default;

bool ValveSetupDual371::rebind(VObject* model)
{
    // driver_ already refers to the new driver when the lambda runs; a choice left out here would
    // leave its group on the old driver.
    return ValvePanelParts::rebindDriver(driver_, model, [this](DriverDual371& driver) {
        polarity_->setup(&driver.polarity);
        balanceControls_->setup(&driver.balanceControls());
    });
}
