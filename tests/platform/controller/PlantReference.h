#pragma once

#include "platform/controller/PlantSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

// The equations of one channel's plant, solved on their own for the tests to compare
// the stand with: a fourth-order Runge-Kutta integration at a microsecond. The spool
// s' = (u - s) / T; the oil column's far end y' = v_max s sqrt(p - sign(s) F / F_max)
// (the orifice law, p the supply of the high pressure, F = k_oil (y - x) the oil
// column's force, the root signed for a negative drop); the piston
// m x'' = F - c x' - k_s x + L, with the second mass m2 (when there is one) on its link
// L = k_l (x2 - x) + c_l (x2' - x'), m2 x2'' = -L. No end stops.
class PlantReference
{
public:
    explicit PlantReference(const PlantSettings& s) : s_(s) {}

    // h seconds with the valve command held at u and the supply at p.
    void step(double h, double u, double p)
    {
        const int n = std::max(1, static_cast<int>(std::ceil(h / 1.0e-6 - 1e-9)));
        const double dt = h / n;
        for (int i = 0; i < n; ++i) {
            const State k1 = rate(state_, u, p);
            const State k2 = rate(add(state_, k1, dt / 2), u, p);
            const State k3 = rate(add(state_, k2, dt / 2), u, p);
            const State k4 = rate(add(state_, k3, dt), u, p);
            for (std::size_t j = 0; j < state_.size(); ++j)
                state_[j] += dt / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
        }
    }
    double displacement() const { return state_[2] * 1000.0; }                  // mm
    double force() const { return s_.specimenStiffness * state_[2] / 1000.0; }  // kN
    double secondDisplacement() const { return state_[4] * 1000.0; }            // mm

private:
    using State = std::array<double, 6>; // spool, y (m), x (m), v (m/s), x2 (m), v2 (m/s)
    static State add(const State& a, const State& d, double f)
    {
        State out{};
        for (std::size_t j = 0; j < a.size(); ++j)
            out[j] = a[j] + f * d[j];
        return out;
    }
    State rate(const State& z, double u, double p) const
    {
        const double oil = s_.oilStiffness * (z[1] - z[2]);
        const double drop = p - (z[0] >= 0 ? 1.0 : -1.0) * oil / (s_.forceCapacity * 1000.0);
        const double flow = p > 0 ? s_.maxVelocity / 1000.0 * z[0] * std::copysign(std::sqrt(std::abs(drop)), drop) : 0;
        const bool second = s_.secondMass > 0.0;
        const double link = second ? s_.linkStiffness * (z[4] - z[2]) + s_.linkDamping * (z[5] - z[3]) : 0.0;
        return {(u - z[0]) / s_.valveTimeConstant,
                flow,
                z[3],
                (oil - s_.damping * z[3] - s_.specimenStiffness * z[2] + link) / s_.movingMass,
                second ? z[5] : 0.0,
                second ? -link / s_.secondMass : 0.0};
    }

    PlantSettings s_;
    State state_{};
};

