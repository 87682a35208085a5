#pragma once
// The simulated controller's auto tuning (AT): the auto tuner (AutoTuner) runs on the
// stand: it opens the tuned channel's valve a little, records the tuned mode's feedback
// at the ticks and proposes gains from the response; its three events come in order as
// it opens the valve, as the recording ends, and when the proposal is ready (not before
// kAutoTuneDelay of stand time). It runs only on a PIDF mode with the channel's
// manifold on.
//
// The tuner hands the channel back as it found it: once the record is taken (the run
// completed or failed) or the tuner is stopped, the valve goes back to the channel's
// loop, whose command ramps from where the feedback stands to the level it held when
// the valve was taken, over the time the valve was open (the run's own pace, back
// along the travel the run made), its integral held as it held the level (not wound
// up on the ramp), and the completion waits until the feedback has come back within
// its noise of where it rested. Where that cannot be done (the
// hydraulics went off, a detector action or another command took the channel, no loop
// holds it, it did not come back) the tuner gives it up and says where the actuator
// was left and why (ATGetReturnValues); a return given up is never taken up again.

#include "platform/controller/AutoTuner.h"
#include "platform/controller/ControllerStore.h"
#include "platform/controller/TestStand.h"

#include <array>
#include <chrono>
#include <deque>

class SimulatedAutoTune
{
public:
    SimulatedAutoTune(ControllerStore& store, TestStand& stand) : store_(store), stand_(stand) {}

    void define();
    void clear();
    void tuneTickLocked();
    bool active() const { return tune_.active || tune_.returning; }

    // The least stand time an auto-tuning run takes before its completion event.
    static constexpr std::chrono::milliseconds kAutoTuneDelay{300};
    // The least time a return's ramp takes (s), and how long after the ramp the
    // feedback may take to come back before the return is given up (s).
    static constexpr double kLeastReturn = 0.1;
    static constexpr double kReturnSettle = 10.0;
    // The time over which the feedback is averaged to judge it back (s).
    static constexpr double kReturnWindow = 0.02;

    // How the channel was handed back (ATGetReturnValues).
    enum Return : int {
        Returned = 0,      // back within the feedback's noise of where it rested
        Returning = 1,     // on its way back
        HydraulicsOff = 2, // the hydraulics went off: the actuator holds where it was
        Taken = 3,         // a detector action or another command took the channel
        NoLoop = 4,        // no loop holds the channel (none enabled, or an external command)
        Unsettled = 5      // the feedback did not come back in time
    };

private:
    // The valve back to the loop, the command ramped back to the level it took.
    void beginReturnLocked();
    void leaveLocked(int how, double where);
    void returnTickLocked();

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
        // The hand-back.
        bool taken = false;   // the valve is the tuner's
        bool carried = false; // the level and rest came from a return this run cut short
        double level = 0.0;   // the loop's command as the valve was taken
        double rest = 0.0;    // where the tuned feedback rested before the run
        double band = 0.0;    // back within this of the rest
        double opened = 0.0;  // stand time the valve was taken
        bool returning = false;
        double rampEnds = 0.0, giveUp = 0.0;
        std::deque<double> recent; // the feedback over the last kReturnWindow
        std::size_t inBand = 0;    // ticks its mean has stayed back
        int how = Returned;
        double left = 0.0; // where the tuned feedback was left
    } tune_;
};
