#pragma once
// The controller's auto tuner for a PIDF loop on the simulated stand. A run holds the
// channel still a moment (and takes the feedback's noise from it), then opens the valve
// a little toward the end level farther from where the feedback stands, and records
// the feedback at every tick until it has come half way there, until it stalls (the
// load has come near what the supply can push: its speed falls below kStall of the
// fastest it went), until it has moved against the valve, or until a time bound passes.
//
// The actuator integrates the valve opening behind the valve's lag, and slows as the
// load rises, so the recorded response is a ramp that starts late and bends down: a fit
// of travel = k (t - lag (1 - e^(-t/lag))) - b t^2 gives the plant's velocity gain
// unloaded (k) and the lag. The proposal comes from that model closed in the
// controller's own way: the error sampled at each tick and the output held over the
// next (half a tick more of lag), the integral summed per tick. P is the largest whose
// step response overshoots no more than a critically damped loop's does (kLoopOvershoot);
// I the largest whose step response overshoots at most kIntegralOvershoot and settles
// within kSettleRatio of the P loop's time (an integral on an integrating plant must
// overshoot, as the error's integral over the step has to come back to naught).
// Derivative and command-rate feed-forward stay 0: the valve's lag leaves the
// derivative nothing to gain within the transducer's noise, and a feed-forward kicks
// the valve at a stepped command.
//
// Result codes: 0 proposal ready; 1 the channel cannot run (no feedback, hydraulics
// off); 2 the feedback moved against the valve (polarities differ); 3 too little
// response; 4 end levels too close together; 5 stopped before the end.

#include <array>
#include <vector>

class AutoTuner
{
public:
    enum Code : int { Done = 0, CannotStart = 1, Polarity = 2, NoResponse = 3, RangeTooSmall = 4, Stopped = 5 };
    static constexpr double kSettle = 0.05;     // s of holding before the valve opens
    static constexpr double kDrive = 0.02;      // valve opening of the run, of full
    static constexpr double kMaxRun = 2.0;      // s the valve stays open at most
    static constexpr double kLeastRange = 0.005; // of full scale between the end levels
    static constexpr double kStall = 0.7;        // of the fastest speed: the load stalls the actuator
    static constexpr double kSpeedWindow = 0.02; // s over which the speed is taken
    static constexpr double kLoopOvershoot = 0.002;    // of the step: P's response
    static constexpr double kIntegralOvershoot = 0.004; // of the step: with I
    static constexpr double kSettleRatio = 1.6;         // I's settling time to P's, at most

    struct Proposal
    {
        std::array<float, 4> gains{}; // P, I, D, F
        int code = NoResponse;
    };
    // What the stand is to do after a tick.
    enum class Step { Nothing, OpenValve, ReleaseValve };

    // A run from time now between the end levels (feedback units); the feedback's full
    // scale normalises the gains as the loop does. canRun false ends it at once with
    // code CannotStart.
    void start(double now, double level1, double level2, double fullScale, bool canRun);
    bool running() const { return running_; }
    // The feedback after a controller tick at time now; valveDrive is the opening the
    // stand is to give when the step says OpenValve.
    Step tick(double now, double feedback);
    double valveDrive() const { return drive_; }
    // Stopped from outside: the valve goes back to the loop (true when it was taken).
    bool stop();
    // Derives the gains from a recorded run: times (s from the valve opening, one per
    // controller tick) and the feedback's travel since, with the drive given and the
    // full scale.
    static Proposal derive(const std::vector<double>& times, const std::vector<double>& travel, double drive,
                           double fullScale);

    const Proposal& proposal() const { return proposal_; }
    bool hasProposal() const { return hasProposal_; }

private:
    void finish(int code);
    // The feedback's speed over the last kSpeedWindow of the record (a straight line).
    double recentSpeed() const;

    bool running_ = false, valveOpen_ = false, hasProposal_ = false;
    double start_ = 0.0, opened_ = 0.0, low_ = 0.0, high_ = 0.0, fullScale_ = 1.0;
    double origin_ = 0.0, wanted_ = 0.0, drive_ = 0.0;
    double quietLow_ = 0.0, quietHigh_ = 0.0; // the feedback's extremes while holding
    bool quietSeen_ = false;
    double fastest_ = 0.0;
    std::vector<double> times_, travel_;
    Proposal proposal_;
};
