#pragma once
// ValveSetup375: the setup container of a 375/376 valve: four radio groups, "Polarity"
// (the valve polarity), "Inner Loop Phase" (the inner-loop polarity choice, not the
// phase value of the adjust panel), "Integrator" and "Rate Amplifier Signal"; the
// driver locks all four while hydraulics are on.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class Driver375;
class ExclusiveListGrp;

class ValveSetup375 : public CtrlContainer
{
    CV_CLASS(ValveSetup375)
public:
    ValveSetup375();
    ValveSetup375(Driver375* driver, QWidget* parent, int width, int height);
    ~ValveSetup375() override;

    // Shows another driver of its kind in place (none only for a container made for none).
    bool rebind(VObject* model) override;

    ExclusiveListGrp* integratorGroup() const { return integrator_; }
    ExclusiveListGrp* innerLoopPhaseGroup() const { return innerLoopPhase_; }
    ExclusiveListGrp* rateInputGroup() const { return rateInput_; }
    ExclusiveListGrp* polarityGroup() const { return polarity_; }

private:
    ObjectRef<Driver375> driver_;
    ExclusiveListGrp* integrator_ = nullptr;
    ExclusiveListGrp* innerLoopPhase_ = nullptr;
    ExclusiveListGrp* rateInput_ = nullptr;
    ExclusiveListGrp* polarity_ = nullptr;
};
