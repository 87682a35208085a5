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
// out: it is not what the loop works on). The ringing's damping in the run is more than
// near rest (the open valve damps it): the model keeps kRestDamping of it.
//
// The loops are the controller's: the error sampled at each tick, the output P e plus
// I times the error summed per tick, held over the tick. On the model the tuner takes
// the step response of a loop (overshoot, settling) and its gain margin: how many
// times the gains may grow before the loop rings on without end.

#include <complex>
#include <vector>

class TunerModel
{
public:
    // Of the ringing's damping in the run, what the loop is judged on near rest.
    static constexpr double kRestDamping = 0.5;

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
    double residual = 0.0; // rms of what the model leaves of the record, full scales
    bool good = false;

    // The model of a run: times (s from the valve opening, one per tick), the travel
    // since (feedback units), the drive given (of full), the full scale, the feedback's
    // noise (rms, feedback units).
    static TunerModel identify(const std::vector<double>& times, const std::vector<double>& travel, double drive,
                               double fullScale, double noise);

    // A unit step on the loop closed with P and I, over the given seconds.
    Response step(double p, double i, double seconds) const;
    // The loop's gain margin (how many times P and I may grow together before the loop
    // goes unstable); infinite when the phase never turns the loop's output around.
    double gainMargin(double p, double i) const;
    // The ringing's frequency as the controller samples it, Hz (0 without one).
    double ringFrequency() const;

    // The plant's response at the frequency w (rad/s), per unit of drive.
    std::complex<double> plant(double w) const;
};
