#pragma once
// One channel's servo-hydraulic plant: a servo-valve (first-order spool with
// saturation) meters oil into the actuator through its orifices; the oil column (a
// stiff spring whose far end the flow moves) pushes the piston (mass, damping) against
// the specimen (a spring); the stroke's end stops hold the piston.
//
// The flow follows the orifice law: it is proportional to the spool opening times the
// square root of the pressure drop across the metering edge, the supply pressure less
// the load pressure (the oil column's force over the piston area) in the direction the
// spool opens. So the piston slows as the load rises and stalls where the load pressure
// reaches the supply: the force is limited to the supply pressure times the area
// (forceCapacity at high pressure), and a load beyond it drives the oil back. Within a
// millionth of the supply pressure of a zero drop the flow turns laminar (linear in the
// drop), which keeps the flow's slope finite at the stall.
//
// Integration: in sub-steps of at most kMaxStep the spool, and the piston on the oil
// column and specimen, move by their exact solutions (the spool's for its held
// command, the piston's for a far end of the oil column moving at a constant rate over
// the sub-step); only that rate, the orifice flow, is found numerically: a predictor
// gives the piston's travel over the sub-step, then the oil column's compression
// relaxes toward the flow's balance by the exponential of the flow's slope (second order
// where the flow is smooth, and stable however stiff it grows at the stall). The
// resonance of the oil column and the force limit are thus the same at every step size.
//
// A second moving mass (settings' secondMass, 0: none) hangs on the piston by a link, a
// spring and a damper: a heavy grip or fixture. The piston and it then move by the
// exact solution of their four states over the sub-step, about the same moving
// equilibrium (both masses at the piston's). The displacement transducer is on the
// piston.
//
// A plant at rest (a step under a drive and supply left it exactly where it stood)
// stays so while the drive, the supply and the step length stay the same: it is not
// integrated again until one of them changes.

#include "platform/controller/PlantSettings.h"

#include <array>

class ServoPlant
{
public:
    static constexpr double kMaxStep = 5.0e-5; // s: the longest sub-step
    static constexpr double kLaminar = 1.0e-6; // of the high supply pressure: the laminar band of the flow

    ServoPlant() = default;
    explicit ServoPlant(const PlantSettings& settings);

    // Advances by h seconds with the valve driven at drive (-1..1, beyond is clipped)
    // and the supply at the given pressure, a fraction of the high pressure (0
    // hydraulics off: no flow, the actuator holds; 1 high pressure).
    void step(double h, double drive, double supply);

    double displacement() const { return x_ * 1000.0; }                       // mm
    double velocity() const { return v_ * 1000.0; }                           // mm/s
    double force() const { return settings_.specimenStiffness * x_ / 1000.0; } // kN, in the specimen
    double actuatorForce() const { return settings_.oilStiffness * (y_ - x_) / 1000.0; } // kN, of the oil column
    double spool() const { return spool_; }                                    // -1..1
    const PlantSettings& settings() const { return settings_; }
    // The last step left the plant exactly where it stood.
    bool atRest() const { return resting_; }

private:
    void substep(double supply);
    // The orifice flow (m/s of the oil column's far end) at the oil column's compression
    // z with the spool's mean opening, and its slope in z.
    void flow(double z, double opening, double supply, double& rate, double& slope) const;
    // The piston (position, velocity) after a sub-step from (x, v) with the oil column's
    // far end moving from y at the rate q; the second mass's (position, velocity) after
    // it in second when given.
    void propagate(double x, double v, double y, double q, double& xEnd, double& vEnd,
                   std::array<double, 2>* second = nullptr) const;
    void prepare(double h);
    bool sameState(const std::array<double, 6>& state) const;
    bool twoMasses() const { return settings_.secondMass > 0.0; }

    PlantSettings settings_;
    double x_ = 0.0;     // piston position, m
    double v_ = 0.0;     // piston velocity, m/s
    double y_ = 0.0;     // where the oil let in would put the piston without load, m
    double spool_ = 0.0; // spool position, -1..1
    double x2_ = 0.0, v2_ = 0.0; // the second mass's position and velocity, m, m/s
    double command_ = 0.0;
    // The step after which the plant stood where it was: its length, drive and supply.
    bool resting_ = false;
    double restStep_ = 0.0, restCommand_ = 0.0, restSupply_ = 0.0;

    // Of the present sub-step length: the spool's decay and mean, and the piston's
    // transition over a sub-step (its free motion about its moving equilibrium).
    double subStep_ = 0.0;
    double spoolDecay_ = 0.0, spoolMean_ = 0.0;
    std::array<double, 4> transition_{}; // row-major 2 x 2
    std::array<double, 16> transition2_{}; // with the second mass: row-major 4 x 4 (x, v, x2, v2)
};
