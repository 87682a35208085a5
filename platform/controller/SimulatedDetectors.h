#pragma once
// The simulated controller's detectors and actions, watched at every controller tick:
// an A/D limit ("LimitActions" given), the control error of a channel's present
// error-limited mode against the limits sent for that mode (its magnitude beyond the
// minimum error trips side 0, beyond the maximum side 1; "SgcErrorActions" given) and
// the underpeaks of an input (a peak, found once the signal falls back by the
// sensitivity (TurningPoints), short of the maximum level trips side 1, a valley short
// of the minimum side 0; "UnderPeakActions" given).
// A side bound to an action of type none is off. A side trips once until its reset:
// its event source fires, then its action runs (indicate: nothing more): hydraulics
// off takes every manifold off, interlock raises the controller interlock ("Hio:23")
// and takes the hydraulics off, hold and ramp switch each channel the action names to
// its mode, starting from where the feedback stands, and hold there or ramp to the
// action's level over its ramp time. A fired action reads back through
// ActGetFiredState until the interlock is reset.

#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"
#include "platform/controller/TurningPoints.h"

#include <array>
#include <functional>

class SimulatedHydraulics;

class SimulatedDetectors
{
public:
    // syncStand makes the stand follow the stored settings at once (a mode switched);
    // bounds gives the least and the most an A/D channel can read while the stand keeps
    // its settings (false: not known).
    using Bounds = std::function<bool(int16_t, float&, float&)>;
    SimulatedDetectors(ControllerStore& store, TestStand& stand, SimulatedHydraulics& hydraulics,
                       std::function<void()> syncStand, Bounds bounds)
        : store_(store), stand_(stand), hydraulics_(hydraulics), syncStand_(std::move(syncStand)),
          bounds_(std::move(bounds))
    {
    }

    void define();
    void clear();
    // What is checked at every tick, as the controller's state gives it (rebuilt with
    // the stand), and the check itself.
    void buildWatchesLocked();
    void checkDetectorsLocked();
    bool watching() const { return !watches_.empty(); }
    // A reading beyond an armed A/D limit trips it: its event source fires once, and the
    // trip stays ("ADTripped/<channel>/<side>") until AioResetADLimits.
    void checkLimitsLocked(int16_t channel, float value);

private:
    struct Watch
    {
        enum Kind { Limit, Error, UnderPeak } kind = Limit;
        int32_t channel = 0;  // A/D channel (limit) or control channel
        int32_t input = 0;    // underpeak: the A/D channel watched
        float low = 0.0f, high = 0.0f, sensitivity = 0.0f;
        std::array<int32_t, 2> actions{};
        std::array<bool, 2> armed{}; // the side can trip
    };
    // The side of a detector trips unless it has (the trip kept under trippedKey): its
    // source fires and its action runs.
    void tripLocked(const std::string& trippedKey, const std::string& source, int32_t action);
    void runActionLocked(int32_t action);
    // A channel switched to a mode of its own (a hold or ramp action): the stand follows.
    void switchModeLocked(int32_t channel, int32_t mode);

    ControllerStore& store_;
    TestStand& stand_;
    SimulatedHydraulics& hydraulics_;
    std::function<void()> syncStand_;
    Bounds bounds_;
    std::vector<Watch> watches_;
    std::array<TurningPoints, TestStand::kChannels + 1> peaks_{};
};
