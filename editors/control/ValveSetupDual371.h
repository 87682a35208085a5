#pragma once
// ValveSetupDual371: the setup container of a dual 371 valve: the "Polarity" and the
// "Balance Controls:" (separate or combined) radio groups, both locked by the driver
// while hydraulics are on.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class DriverDual371;
class ExclusiveListGrp;

class ValveSetupDual371 : public CtrlContainer
{
    CV_CLASS(ValveSetupDual371)
public:
    ValveSetupDual371();
    ValveSetupDual371(DriverDual371* driver, QWidget* parent, int width, int height);
    ~ValveSetupDual371() override;

    // Shows another driver of its kind in place (none only for a container made for none).
    bool rebind(VObject* model) override;

    ExclusiveListGrp* polarityGroup() const { return polarity_; }
    ExclusiveListGrp* balanceControlsGroup() const { return balanceControls_; }

private:
    ObjectRef<DriverDual371> driver_;
    ExclusiveListGrp* polarity_ = nullptr;
    ExclusiveListGrp* balanceControls_ = nullptr;
};
