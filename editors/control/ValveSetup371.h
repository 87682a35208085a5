#pragma once
// ValveSetup371: the setup container of a 371 valve: the "Polarity" radio group. The
// driver locks the polarity while hydraulics are on; the buttons follow the lock.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class Driver371;
class ExclusiveListGrp;

class ValveSetup371 : public CtrlContainer
{
    CV_CLASS(ValveSetup371)
public:
    ValveSetup371();
    ValveSetup371(Driver371* driver, QWidget* parent, int width, int height);
    ~ValveSetup371() override;

    // Shows another driver of its kind in place (none only for a container made for none).
    bool rebind(VObject* model) override;

    ExclusiveListGrp* polarityGroup() const { return polarity_; }

private:
    ObjectRef<Driver371> driver_;
    ExclusiveListGrp* polarity_ = nullptr;
};
