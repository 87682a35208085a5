#pragma once
// ResettableObject: the resets the System performs on the interlock and detector
// reset events. A control channel resets its segment generator's action; a detector
// resets its trip in the controller. Each gives whether its controller call
// succeeded. A tripped detector's fault texts stay in the fault list until a reset of
// the detector goes through: the interlock reset leaves them.

#include "core/system/LatchedTrip.h"
#include "platform/parameters/Text.h"

#include <vector>

class ResettableObject
{
public:
    virtual ~ResettableObject() = default;
    // Control channels, on the interlock reset.
    virtual int resetAction() { return 0; }
    // Limit, error and underpeak detectors, on the detector reset.
    virtual int resetDetector() { return 0; }
    // Detectors: the fault texts of the sides tripped since their last reset; and their
    // reset went through, so that the texts leave the fault list.
    virtual std::vector<Text> tripTexts() const { return {}; }
    virtual void tripsReset() {}
    // Detectors: the sides tripped since their last reset, each with the reset that
    // arms it again on the controller once this object is gone.
    virtual std::vector<LatchedTrip> latchedTrips() const { return {}; }
    // Detectors: the sides the controller holds tripped from before the program ran
    // (no event tells of them) are asked and taken as their events would have: named
    // in the fault list and latched until the detector reset.
    virtual void askHeldTrips() {}
    // A/D limit detectors: the A/D channel whose limits they watch (-1: none).
    virtual int limitChannel() const { return -1; }
    // Detectors: whether the signal or channel they watch holds them. A damaged file can
    // list a detector that no signal or channel holds; nobody would release it.
    virtual bool isHeld() const { return true; }
};
