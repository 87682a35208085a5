#pragma once
// The simulated controller's hydraulics and pod: the hydraulic service manifolds of the
// channels and their events (Hio), the interlock reset (Ilk), the hand-held pod's keys
// and settings (Pod), and the small hardware calls beside them (accelerometer cards,
// external inputs, load washers).
//
// A manifold (0 Off, 1 Low, 2 High) fires its event source "Hio:<3n + state>" on a
// change, and "Hio:35"/"Hio:36" when the first manifold comes on or the last goes off.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"

class SimulatedHydraulics
{
public:
    SimulatedHydraulics(ControllerStore& store, TestStand& stand) : store_(store), stand_(stand) {}

    void define();
    // Every manifold off, with the events of each one that was on and of the supply.
    void hydraulicsOffLocked();
    // The channel's manifold as the station's operator sets it; false for a channel not
    // on the stand or a bad state.
    bool setManifoldLocked(int channel, int state);

private:
    ControllerStore& store_;
    TestStand& stand_;
};
