#pragma once
// The tests' own judge of a tuned loop: a channel's plant at rest written from its
// physics, closed by the controller's PI loop at its ticks. The spool's first-order
// lag, the far end of the oil column moved by the unloaded flow (the unloaded speed at
// full opening times the root of the supply pressure), the piston on the oil column,
// its damping and the specimen, the second mass on its link. The transition over a tick
// is the exponential of the augmented system; the closed loop is stable when its powers
// vanish. The loop's feedback is the piston's displacement or the specimen's force, in
// full scales of its transducer.

#include "platform/controller/PlantSettings.h"
#include "tests/platform/controller/SquareMatrix.h"

#include <algorithm>
#include <array>
#include <cmath>

class SampledLoop
{
public:
    static constexpr int kStates =
        6; // spool, oil column's far end, piston, its speed, second mass, its speed

    enum class Feedback { Displacement, Force };

    // fullScale: mm of the displacement transducer or kN of the load cell.
    SampledLoop(const PlantSettings& s, double supply, double fullScale, int rate,
                Feedback feedback = Feedback::Displacement)
        : h_(1.0 / rate)
    {
        Augmented a{};
        const double m = s.movingMass, k = s.oilStiffness + s.specimenStiffness;
        const bool second = s.secondMass > 0.0;
        const double kl = second ? s.linkStiffness : 0.0, cl = second ? s.linkDamping : 0.0;
        const double m2 = second ? s.secondMass : 1.0;
        a[0][0] = -1.0 / s.valveTimeConstant;
        a[0][kStates] = 1.0 / s.valveTimeConstant;
        a[1][0] = s.maxVelocity / 1000.0 * std::sqrt(supply);
        a[2][3] = 1.0;
        a[3][1] = s.oilStiffness / m;
        a[3][2] = -(k + kl) / m;
        a[3][3] = -(s.damping + cl) / m;
        a[3][4] = kl / m;
        a[3][5] = cl / m;
        a[4][5] = 1.0;
        a[5][2] = kl / m2;
        a[5][3] = cl / m2;
        a[5][4] = -kl / m2;
        a[5][5] = -cl / m2;
        if (!second) // no second mass: its states stand apart and die away
            a[4][4] = a[5][5] = -1.0 / s.valveTimeConstant;
        for (auto& row : a)
            for (double& v : row)
                v *= h_;
        const Augmented e = exponential(a);
        for (int r = 0; r < kStates; ++r) {
            for (int c = 0; c < kStates; ++c)
                phi_[r][c] = e[r][c];
            gamma_[r] = e[r][kStates];
        }
        // The piston (m) in full scales of the feedback.
        out_ = feedback == Feedback::Displacement ? 1000.0 / fullScale
                                                  : s.specimenStiffness / 1000.0 / fullScale;
    }

    // The loop closed with P and I is stable.
    bool stable(double p, double i) const
    {
        // The plant's states and the error's sum to the tick before: at a tick the
        // error e = -y, the sum s + e h, u = P e + I (s + e h).
        Augmented m{};
        const double pe = -(p + i * h_) * out_;
        for (int r = 0; r < kStates; ++r) {
            for (int c = 0; c < kStates; ++c)
                m[r][c] = phi_[r][c] + (c == 2 ? gamma_[r] * pe : 0.0);
            m[r][kStates] = gamma_[r] * i;
        }
        if (i != 0.0) {
            m[kStates][2] = -h_ * out_;
            m[kStates][kStates] = 1.0;
        }
        for (int n = 0; n < 48; ++n) {
            m = product(m, m);
            const double size = norm(m);
            if (!(size < 1e100))
                return false;
            if (size < 1e-12)
                return true;
        }
        return false;
    }

    // How many times P and I may grow together with the loop still stable (to 1e3): the
    // first gain of a fine scan at which it is not, found closely.
    double gainMargin(double p, double i) const
    {
        if (!stable(p, i))
            return 0.0;
        double lo = 1.0;
        for (int k = 1; k <= 90; ++k) {
            const double f = std::pow(1.0e3, k / 90.0);
            if (stable(f * p, f * i)) {
                lo = f;
                continue;
            }
            double hi = f;
            for (int n = 0; n < 30; ++n) {
                const double mid = std::sqrt(lo * hi);
                (stable(mid * p, mid * i) ? lo : hi) = mid;
            }
            return lo;
        }
        return 1.0e3;
    }

    // A unit step of the command on the closed loop over the given seconds: its
    // overshoot (of the step) and the time until it stays within 1 % of it.
    struct Step
    {
        double overshoot = 0.0, settling = 0.0, last = 0.0;
    };
    Step step(double p, double i, double seconds) const
    {
        Step out;
        std::array<double, kStates> x{};
        double sum = 0.0, peak = 0.0;
        const long ticks = std::lround(seconds / h_);
        for (long k = 0; k < ticks; ++k) {
            const double y = x[2] * out_;
            if (!std::isfinite(y))
                return {1e9, seconds, y};
            peak = std::max(peak, y);
            if (std::abs(y - 1.0) > 0.01)
                out.settling = static_cast<double>(k + 1) * h_;
            out.last = y;
            const double e = 1.0 - y;
            sum += e * h_;
            const double u = p * e + i * sum;
            std::array<double, kStates> next{};
            for (int r = 0; r < kStates; ++r) {
                double v = gamma_[r] * u;
                for (int c = 0; c < kStates; ++c)
                    v += phi_[r][c] * x[c];
                next[r] = v;
            }
            x = next;
        }
        out.overshoot = peak - 1.0;
        return out;
    }

private:
    using Augmented = std::array<std::array<double, kStates + 1>, kStates + 1>;
    static Augmented product(const Augmented& x, const Augmented& y) { return squarematrix::product(x, y); }
    static double norm(const Augmented& x) { return squarematrix::norm(x); }
    static Augmented exponential(const Augmented& x) { return squarematrix::exponential(x, 0.05); }

    double h_;
    std::array<std::array<double, kStates>, kStates> phi_{};
    std::array<double, kStates> gamma_{};
    double out_ = 1.0;
};
