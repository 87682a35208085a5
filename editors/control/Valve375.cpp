/*
 * Builds eight value rows in two columns and a setup button on one driver's parameters, and can
 * later move those controls to another driver. The Row enumerators tie the two steps together: the
 * constructor fills each slot of rows_, and rebind addresses the same slot with the same parameter
 * of the new driver.
 */
#include "editors/control/Valve375.h"

#include "control/valves/Driver375.h"
#include "platform/viewutil/NumberScrollBar.h"

CV_REGISTER(Valve375, CtrlGroupBox)

using namespace ValvePanelParts;

Valve375::Valve375() = default;

Valve375::Valve375(Driver375* driver, QWidget* parent, int width, int height)
    : CtrlGroupBox(8410, VFrame::fromSize(width, height), parent), driver_(driver)
{
    if (!driver_)
        return;
    Driver375& d = *driver_;
    // The balance row is captioned "Balance Controls:", as the station's operators know it.
    rows_[Balance] = makeValueRow(this, d.balance(), 8416, 8404, Left, row375(0));
    rows_[DitherAmplitude] = makeValueRow(this, d.ditherAmplitude(), 8406, 8408, Left, row375(1));
    rows_[DitherFrequency] = makeValueRow(this, d.ditherFrequency(), 8407, 8409, Left, row375(2));
    rows_[SpoolZero] = makeValueRow(this, d.spoolZero(), 8419, 8404, Left, row375(3));
    // The frame index starts again at 0 for the right column, so AcGain, enumerator 4, takes
    // row375(0) and stands level with the balance row.
    rows_[AcGain] = makeValueRow(this, d.acGain(), 8420, 0, Right, row375(0));
    rows_[RateGain] = makeValueRow(this, d.rateGain(), 8422, 0, Right, row375(1));
    rows_[InnerLoopGain] = makeValueRow(this, d.innerLoopGain(), 8421, 0, Right, row375(2));
    rows_[InnerLoopPhase] = makeValueRow(this, d.innerLoopPhase(), 8417, 8418, Right, row375(3));
    setup_ = makeSetupButton(this, d.setupTrigger, 0.885, 0.09);
    // Runs after the rows are made, because it reaches through each row's scrollBar.
    for (Row r : {Balance, SpoolZero, AcGain, RateGain, InnerLoopGain, InnerLoopPhase})
        rows_[r].scrollBar->disablePaging();
}

Valve375::~Valve375() = default;

bool Valve375::rebind(VObject* model)
{
    // A row added to the constructor needs its line here too; left out, it would stay bound to the
    // former driver's parameter.
    return rebindDriver(driver_, model, [this](Driver375& driver) {
        rebindValueRow(rows_[Balance], driver.balance());
        rebindValueRow(rows_[DitherAmplitude], driver.ditherAmplitude());
        rebindValueRow(rows_[DitherFrequency], driver.ditherFrequency());
        rebindValueRow(rows_[SpoolZero], driver.spoolZero());
        rebindValueRow(rows_[AcGain], driver.acGain());
        rebindValueRow(rows_[RateGain], driver.rateGain());
        rebindValueRow(rows_[InnerLoopGain], driver.innerLoopGain());
        rebindValueRow(rows_[InnerLoopPhase], driver.innerLoopPhase());
        rebindSetupButton(setup_, driver.setupTrigger);
    });
}
