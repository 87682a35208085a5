/*
 * Shows one radio group for the polarity of a 371 driver and can move it to another driver without
 * rebuilding it. Without a driver the container stays empty.
 */
#include "editors/control/ValveSetup371.h"

#include "control/valves/Driver371.h"
#include "editors/control/ValvePanelParts.h"
#include "platform/viewutil/ExclusiveListGrp.h"

CV_REGISTER(ValveSetup371, CtrlContainer)

ValveSetup371::ValveSetup371() = default;

ValveSetup371::ValveSetup371(Driver371* driver, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), driver_(driver)
{
    if (!driver_)
        return;
    polarity_ = ValvePanelParts::makeRadioGroup(this, driver_->polarity, 8412, 0.01, 0.01, 0.48, 0.98);
    polarity_->show();
}

ValveSetup371::~ValveSetup371() = default;

bool ValveSetup371::rebind(VObject* model)
{
    // polarity_ is null when there is no driver, but rebindDriver runs the lambda only when both
    // the old and the new driver exist.
    return ValvePanelParts::rebindDriver(driver_, model,
                                         [this](Driver371& driver) { polarity_->setup(&driver.polarity); });
}
