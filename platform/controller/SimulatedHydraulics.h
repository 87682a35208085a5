#pragma once
// The simulated controller's hydraulics and pod: the hydraulic service manifolds of the
// channels and their events (Hio), the interlock reset (Ilk), the hand-held pod's keys
// and settings (Pod), and the small hardware calls beside them (accelerometer cards,
// external inputs, load washers).
//
// A manifold (0 Off, 1 Low, 2 High) fires its event source "Hio:<3n + state>" on a
// change, and "Hio:35"/"Hio:36" when the first manifold comes on or the last goes off.
//
// An interlock that a detector's action trips ("Hio:23") latches: no manifold comes on
// again until the interlocks are reset (the software reset `IlkResetSoftFail`, or the
// station's own reset). A detector side that stays tripped with an action taking the
// hydraulics off (hydraulics off, interlock) holds them off as well: it no longer
// watches, so no manifold comes on until its detector is reset, and the interlock it
// latched latches again at once when reset before it.
//
// A channel whose manifold goes off loses its test application's command: the owner
// hears of it (channelOff) at once.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"

#include <functional>

class SimulatedHydraulics
{
public:
    SimulatedHydraulics(ControllerStore& store, TestStand& stand) : store_(store), stand_(stand) {}

    void define();
    // Told of each channel whose manifold went off.
    void setChannelOff(std::function<void(int)> channelOff) { channelOff_ = std::move(channelOff); }
    // Every manifold off, with the events of each one that was on and of the supply.
    void hydraulicsOffLocked();
    // The channel's manifold as the station's operator sets it; false for a channel not
    // on the stand, a bad state, or a manifold to come on while the interlock is latched.
    bool setManifoldLocked(int channel, int state);
    // The controller's interlock: every manifold off and the interlock latched.
    void interlockLocked();
    // The interlock latched, or a tripped detector side holding the hydraulics off.
    bool interlockedLocked() const;
    void resetInterlockLocked();
    // A detector side tripped (and not reset) whose action takes the hydraulics off or
    // interlocks; interlocking: only those whose action interlocks.
    bool detectorHoldsLocked(bool interlocking = false) const;

private:
    ControllerStore& store_;
    TestStand& stand_;
    std::function<void(int)> channelOff_;
};
