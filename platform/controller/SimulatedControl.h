#pragma once
// The simulated controller's segment generators and control definition: the segment
// generators' handles, modes, gains, limits and holds (Sgc, AioSetSgc...), the
// controller definition of channels, modes, compensators and outputs (CdSetCtrl...,
// CdSetOutput..., AioMapOutputs) and the valve drivers by card slot (Val...). A hold
// stops the channel's command where it stands on the stand. Every valve call to a card
// slot (1-14) that holds no valve card is refused.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"

class SimulatedStation;

class SimulatedControl
{
public:
    SimulatedControl(ControllerStore& store, TestStand& stand, const SimulatedStation& station)
        : store_(store), stand_(stand), station_(station)
    {
    }

    void define();

private:
    ControllerStore& store_;
    TestStand& stand_;
    const SimulatedStation& station_;
};
