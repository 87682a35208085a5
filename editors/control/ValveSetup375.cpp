/*
 * Lays out four radio groups, each on one two-state choice of a 375 driver, and rebinds them
 * together when another driver is shown. Constructor and rebind must pair each group with the same
 * choice.
 */
#include "editors/control/ValveSetup375.h"

#include "control/valves/Driver375.h"
#include "editors/control/ValvePanelParts.h"
#include "platform/viewutil/ExclusiveListGrp.h"

CV_REGISTER(ValveSetup375, CtrlContainer)

using ValvePanelParts::makeRadioGroup;

ValveSetup375::ValveSetup375() = default;

ValveSetup375::ValveSetup375(Driver375* driver, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), driver_(driver)
{
    // Without a driver the four group pointers stay null, and rebind then accepts only a null
    // model.
    if (!driver_)
        return;
    Driver375& d = *driver_;
    // The groups form a two by two grid: each spans 0.48, from 0.01 to 0.49 or from 0.51 to 0.99.
    polarity_ = makeRadioGroup(this, d.polarity, 8051, 0.01, 0.01, 0.48, 0.48);
    innerLoopPhase_ = makeRadioGroup(this, d.innerLoopPolarity(), 8059, 0.01, 0.51, 0.48, 0.48);
    integrator_ = makeRadioGroup(this, d.integrator(), 8063, 0.51, 0.01, 0.48, 0.48);
    rateInput_ = makeRadioGroup(this, d.rateInput(), 8062, 0.51, 0.51, 0.48, 0.48);
    for (ExclusiveListGrp* group : {integrator_, innerLoopPhase_, rateInput_, polarity_})
        group->show();
}

ValveSetup375::~ValveSetup375() = default;

bool ValveSetup375::rebind(VObject* model)
{
    return ValvePanelParts::rebindDriver(driver_, model, [this](Driver375& driver) {
        polarity_->setup(&driver.polarity);
        innerLoopPhase_->setup(&driver.innerLoopPolarity());
        integrator_->setup(&driver.integrator());
        rateInput_->setup(&driver.rateInput());
    });
}
