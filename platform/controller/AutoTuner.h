#pragma once
// The controller's auto tuner for a PIDF loop on the simulated stand. A run holds the
// channel still a moment (and takes the feedback's noise from it), then opens the valve
// a little toward the end level farther from where the feedback stands, and records
// the feedback at every tick until it has come half way there, until it stalls (the
// load has come near what the supply can push: its speed falls below kStall of the
// fastest it went), until it has moved against the valve, or until a time bound passes.
//
// The record is made into a model of the plant (TunerModel): the valve's lag, the
// actuator's speed, and the ringing of the moving mass on the oil column when the run
// showed one. The proposal comes from that model closed in the controller's own way:
// the error sampled at each tick and the output held over the next, the integral summed
// per tick. P is the largest whose step response overshoots no more than a critically
// damped loop's does (kLoopOvershoot) and whose loop keeps a gain margin of
// kGainMargin on the model; I the largest whose step response overshoots at most
// kIntegralOvershoot, settles within kSettleRatio of the P loop's time and keeps the
// same margin (an integral on an integrating plant must overshoot, as the error's
// integral over the step has to come back to naught; so it is slow: an offset falls
// with the time constant P / I). Derivative and command-rate feed-forward stay 0: the
// valve's lag leaves the derivative nothing to gain within the transducer's noise, and
// a feed-forward kicks the valve at a stepped command.
//
// The run watches the actuator's load: once it has changed by kLoadGuard of what the
// supply can push, the actuator is stalling against the specimen and the run ends.
// Where the load is watched, only that is a stall: a slowing of the feedback alone (a
// heavy mass ringing slowly) is not.
//
// Result codes: 0 proposal ready; 1 the channel cannot run (no feedback, hydraulics
// off); 2 the feedback moved against the valve (polarities differ); 3 too little
// response; 4 end levels too close together; 5 stopped before the end; 6 the actuator
// stalled against the load before the feedback moved enough; 7 no gains keep the loop
// safely stable on what the run showed (a ringing, seen or one the noise may hide, too
// close to where the loop works).

#include "platform/controller/TunerModel.h"

#include <array>
#include <vector>

class AutoTuner
{
public:
    enum Code : int {
        Done = 0,
        CannotStart = 1,
        Polarity = 2,
        NoResponse = 3,
        RangeTooSmall = 4,
        Stopped = 5,
        Stalled = 6,
        NoSafeGains = 7
    };
    static constexpr double kSettle = 0.05;     // s of holding before the valve opens
    static constexpr double kDrive = 0.02;      // valve opening of the run, of full
    static constexpr double kMaxRun = 2.0;      // s the valve stays open at most
    static constexpr double kLeastRange = 0.005; // of full scale between the end levels
    static constexpr double kStall = 0.7;        // of the fastest speed: the load stalls the actuator
    static constexpr double kSpeedWindow = 0.02; // s over which the speed is taken
    static constexpr double kStallHold = 0.04;   // s the speed stays that low: a stall, not a ringing
    static constexpr double kLoadGuard = 0.1;    // of the supply's force: the run stops, stalling
    static constexpr double kHeldBand = 0.02;    // of the travel: where a held run's record ends
    static constexpr double kHeldTravel = 50.0;  // of the noise's spread: the least travel of a loaded run
    static constexpr double kHeldLeast = 0.001;  // of full scale: and never less than this
    static constexpr double kGainMargin = 3.0;   // on the model: at least 2 left on the plant
    static constexpr double kIntegralRoom = 1.1; // P's margin over kGainMargin, for the integral
    static constexpr double kLongestSettle = 3.0; // s: a P loop slower than this is no proposal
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
    // code CannotStart. capacity is the force the supply can push at High pressure (0:
    // the load is not watched); supply the pressure the run is made at, a fraction of
    // High. The gains are for High, whatever the run's pressure.
    void start(double now, double level1, double level2, double fullScale, bool canRun, double capacity = 0.0,
               double supply = 1.0);
    bool running() const { return running_; }
    // The feedback and the actuator's load (the force of its oil column) after a
    // controller tick at time now; valveDrive is the opening the stand is to give when
    // the step says OpenValve.
    Step tick(double now, double feedback, double load = 0.0);
    double valveDrive() const { return drive_; }
    // Stopped from outside: the valve goes back to the loop (true when it was taken).
    bool stop();
    // Derives the gains from a recorded run: times (s from the valve opening, one per
    // controller tick) and the feedback's travel since, with the drive given, the full
    // scale and the feedback's noise (rms), what else the run recorded, and the least
    // travel to tune on (feedback units; none given: kLeastRange of the full scale).
    static Proposal derive(const std::vector<double>& times, const std::vector<double>& travel, double drive,
                           double fullScale, double noise = 0.0, const TunerModel::Conditions& run = {},
                           double leastTravel = -1.0);

    // Where the feedback stood while the run held the channel still (its mean), and
    // its spread there (the noise, peak to peak); 0 before the run held it.
    double restingFeedback() const { return quietCount_ > 0 ? quietSum_ / quietCount_ : 0.0; }
    double noiseSpread() const { return quietSeen_ ? quietHigh_ - quietLow_ : 0.0; }

    const Proposal& proposal() const { return proposal_; }
    bool hasProposal() const { return hasProposal_; }

private:
    void finish(int code);
    // Ends the record where the travel first came within band of where it stopped.
    void cutAtHold(double band);
    // The feedback's speed over the last kSpeedWindow of the record (a straight line).
    double recentSpeed() const;

    bool running_ = false, valveOpen_ = false, hasProposal_ = false;
    double start_ = 0.0, opened_ = 0.0, low_ = 0.0, high_ = 0.0, fullScale_ = 1.0;
    double origin_ = 0.0, wanted_ = 0.0, drive_ = 0.0;
    double quietLow_ = 0.0, quietHigh_ = 0.0; // the feedback's extremes while holding
    bool quietSeen_ = false;
    double quietSum_ = 0.0;
    long quietCount_ = 0;
    double fastest_ = 0.0;
    double slowSince_ = -1.0;  // when the speed fell below kStall of the fastest
    double capacity_ = 0.0, load0_ = 0.0, supply_ = 1.0;
    std::vector<double> times_, travel_, loads_;
    Proposal proposal_;
};
