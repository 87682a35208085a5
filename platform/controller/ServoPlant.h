#pragma once
// One channel's servo-hydraulic plant: a servo-valve (first-order spool with
// saturation) lets oil into the actuator; the oil column (a stiff spring whose far end
// the flow moves) pushes the piston (mass, damping) against the specimen (a spring);
// the stroke's end stops hold the piston. Integration is implicit, in internal steps
// of at most kMaxStep, so that it stays stable on the stiff oil column at any rate.

#include "platform/controller/PlantSettings.h"

class ServoPlant
{
public:
    static constexpr double kMaxStep = 2.0e-4; // s

    ServoPlant() = default;
    explicit ServoPlant(const PlantSettings& settings);

    // Advances by h seconds with the valve driven at drive (-1..1, beyond is clipped)
    // and the supply giving flowFactor (0 hydraulics off: no flow, the actuator holds;
    // 1 high pressure).
    void step(double h, double drive, double flowFactor);

    double displacement() const { return x_ * 1000.0; }                     // mm
    double force() const { return settings_.specimenStiffness * x_ / 1000.0; } // kN
    double spool() const { return spool_; }                                  // -1..1
    const PlantSettings& settings() const { return settings_; }

private:
    void substep(double h, double flowFactor);

    PlantSettings settings_;
    double x_ = 0.0;     // piston position, m
    double v_ = 0.0;     // piston velocity, m/s
    double y_ = 0.0;     // where the oil let in would put the piston without load, m
    double spool_ = 0.0; // spool position, -1..1
    double command_ = 0.0;
    double lagStep_ = 0.0, lagFactor_ = 0.0; // the spool's lag over the last step length
};
