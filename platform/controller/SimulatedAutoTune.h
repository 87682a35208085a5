#pragma once
// The simulated controller's auto tuning (AT): the auto tuner (AutoTuner) runs on the
// stand: it opens the tuned channel's valve a little, records the tuned mode's feedback
// at the ticks and proposes gains from the response; its three events come in order as
// it opens the valve, as the recording ends, and when the proposal is ready (not before
// kAutoTuneDelay of stand time). It runs only on a PIDF mode with the channel's
// manifold on.

#include "platform/controller/AutoTuner.h"
#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"

#include <array>
#include <chrono>

class SimulatedAutoTune
{
public:
    SimulatedAutoTune(ControllerStore& store, TestStand& stand) : store_(store), stand_(stand) {}

    void define();
    void clear();
    void tuneTickLocked();
    bool active() const { return tune_.active; }

    // The least stand time an auto-tuning run takes before its completion event.
    static constexpr std::chrono::milliseconds kAutoTuneDelay{300};

private:
    ControllerStore& store_;
    TestStand& stand_;
    AutoTuner tuner_;
    struct TuneRun
    {
        int32_t channel = 0, feedback = 0;
        std::array<int16_t, 3> ids{};
        int raised = 0;        // events raised so far
        double started = 0.0;  // stand time of the start
        bool active = false;   // the events are not all out yet
    } tune_;
};
