#include "platform/controller/ServoPlant.h"

#include <algorithm>
#include <cmath>

ServoPlant::ServoPlant(const PlantSettings& settings) : settings_(settings) {}

void ServoPlant::step(double h, double drive, double flowFactor)
{
    if (!(h > 0.0))
        return;
    command_ = std::clamp(std::isfinite(drive) ? drive : 0.0, -1.0, 1.0);
    const int steps = std::max(1, static_cast<int>(std::ceil(h / kMaxStep)));
    for (int i = 0; i < steps; ++i)
        substep(h / steps, flowFactor);
}

void ServoPlant::substep(double h, double flowFactor)
{
    const PlantSettings& s = settings_;
    // The spool follows its command exactly over the step (first order).
    if (h != lagStep_) {
        lagStep_ = h;
        lagFactor_ = 1.0 - std::exp(-h / s.valveTimeConstant);
    }
    spool_ += (command_ - spool_) * lagFactor_;
    // The flow moves the oil column's far end; the supply pressure limits the force
    // the column can build against the piston.
    y_ += std::max(0.0, flowFactor) * spool_ * s.maxVelocity / 1000.0 * h;
    const double reach = s.forceCapacity * 1000.0 / s.oilStiffness;
    y_ = std::clamp(y_, x_ - reach, x_ + reach);
    // Piston: m x'' = k_oil (y - x) - c x' - k_s x, backward Euler (unconditionally stable).
    const double m = s.movingMass;
    const double k = s.oilStiffness + s.specimenStiffness;
    v_ = (v_ + h / m * (s.oilStiffness * y_ - k * x_)) / (1.0 + h * s.damping / m + h * h * k / m);
    x_ += h * v_;
    const double end = s.stroke / 2000.0;
    if (x_ > end || x_ < -end) {
        x_ = std::clamp(x_, -end, end);
        v_ = 0.0;
        y_ = std::clamp(y_, x_ - reach, x_ + reach);
    }
}
