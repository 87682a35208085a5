#pragma once
// What the auto tuner makes of a tuning run's record: a model of the channel's plant as
// the controller sees it at its ticks, and the loops closed on it.
//
// The record is the feedback's travel at each tick after the valve was opened by a
// fixed drive. Its smooth part is an integrator behind the valve's first-order lag
// whose speed falls off as the load rises: travel = k (t - lag (1 - e^(-t/lag))) - b t^2.
// What the smooth part leaves is searched for a ringing: a damped oscillation that the
// valve's opening started (the moving mass on the oil column), seen as the controller
// samples it, so a resonance above half the rate shows at the frequency it folds to, as
// it does to the loop. When the ringing stands out of the transducer's noise the model
// carries it: the step response per unit of drive is
//   S(k) = k_v (t - lag (1 - e^(-t/lag))) + c1 (r^k cos(k w) - 1) + c2 r^k sin(k w),  t = k h,
// and the plant is the system with that step response (the slowing with load is left
// out: it is not what the loop works on).
//
// The ringing's damping in the run is not its damping at rest, where the loop holds: the
// open valve damps it. By the orifice law the flow falls with the load by
// q / (2 (F_s - F)) per unit of force (q the run's speed, F_s what the run's supply
// pushes, F its load), so the oil column's force relaxes at a = K q / (2 (F_s - F)) (K
// the oil column's stiffness), which adds a / 2 to the ringing's decay rate. K is the
// ringing of the actuator's load over the ringing of its travel, both in the run's
// record. The loop is judged on the rest: the run's decay rate less the valve's share
// (taken kValveShareMargin large), and never on less than kLeastDamping of critical
// damping at the frequency seen; where the run's load was not recorded, or the record
// holds fewer than kLeastCycles of a ringing that lasts past it, the whole decay is
// taken for the valve's.
//
// A ringing that does not stand out of the noise is not taken as absent: the model keeps
// the ringings of a mass on the oil column that the record could have hidden (`hidden`),
// each at the least damping that hides it (never under kHiddenDamping), and a loop must
// stay stable on each of them.
//
// The flow at the same opening grows with the square root of the supply pressure: a run
// at Low gives the plant at High, where the loop will run at its fastest, by that root.
//
// The loops are the controller's: the error sampled at each tick, the output P e plus
// I times the error summed per tick, held over the tick. On the model the tuner takes
// the step response of a loop (overshoot, settling), its stability on the closed loop's
// poles and its gain margin: how many times the gains may grow before the loop rings on
// without end.

#include <complex>
#include <vector>

// What else a tuning run recorded: the actuator's load at each tick (empty: not
// recorded), the force the supply pushes at High pressure and the run's supply
// pressure, a fraction of High.
struct TunerRunConditions
{
    std::vector<double> loads;
    double capacity = 0.0;
    double supply = 1.0;
};

class TunerModel
{
public:
    // The open valve's share of the run's decay, taken this much larger than found.
    static constexpr double kValveShareMargin = 1.2;
    // The least damping ratio the loop is judged on at rest.
    static constexpr double kLeastDamping = 1.0e-4;
    // The fewest cycles of the ringing over which the run's decay is told.
    static constexpr double kLeastCycles = 3.0;
    // A ringing the noise may hide is taken this little damped (of critical) at rest.
    static constexpr double kHiddenDamping = 0.01;
    // The loop's response is swept at this many frequencies, evenly to half the rate.
    static constexpr int kSweep = 4096;

    using Conditions = TunerRunConditions;

    struct Response
    {
        double overshoot = 0.0; // of the step
        double settling = 0.0;  // s until it stays within 1 % of the step
        bool settled = false;   // it stays within 1 % over the last part of the response
    };

    double gain = 0.0; // full scales per second at the full valve, unloaded
    double lag = 0.0;  // s: the valve's
    double tick = 0.0; // s: the controller's
    // The ringing (none when the run showed none): per sample decay r and angle w
    // (radians per tick), and its share of the step response per unit of drive.
    bool ringing = false;
    double decay = 0.0, angle = 0.0, c1 = 0.0, c2 = 0.0;
    double runDecay = 0.0; // the ringing's decay per tick in the run, the valve open
    // The ringings of the moving mass on the oil column that the run's noise may hide
    // (without a ringing seen): each as the ticks sample it, at rest at High.
    struct Ringing
    {
        double decay = 0.0, angle = 0.0, c1 = 0.0, c2 = 0.0;
    };
    std::vector<Ringing> hidden;
    double residual = 0.0; // rms of what the model leaves of the record, full scales
    bool good = false;

    // The model of a run: times (s from the valve opening, one per tick), the travel
    // since (feedback units), the drive given (of full), the full scale, the feedback's
    // noise (rms, feedback units); the model is of the plant at rest at High pressure.
    static TunerModel identify(const std::vector<double>& times, const std::vector<double>& travel, double drive,
                               double fullScale, double noise, const Conditions& run = {});

    // A unit step on the loop closed with P and I, over the given seconds.
    Response step(double p, double i, double seconds) const;
    // The loop's gain margin (how many times P and I may grow together before the loop
    // goes unstable): the least of the crossings of the loop's response, swept densely
    // to half the rate, confirmed on the closed loop's poles; infinite when the phase
    // never turns the loop's output around; 0 when the loop is unstable.
    double gainMargin(double p, double i) const;
    // The loop closed with P and I is stable: every pole of the closed loop (the roots
    // of its characteristic polynomial in z) lies inside the unit circle.
    bool stable(double p, double i) const;
    // The same loop stays stable on each ringing the noise may hide, up to the given
    // multiple of P and I.
    bool stableWithHidden(double p, double i, double multiple) const;
    // This model with the given ringing in place of its own.
    TunerModel with(const Ringing& ring) const;
    // The ringing's frequency as the controller samples it, Hz (0 without one).
    double ringFrequency() const;

    // The plant's response at the frequency w (rad/s), per unit of drive.
    std::complex<double> plant(double w) const;
};
