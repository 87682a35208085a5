#include "platform/controller/ServoPlant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Matrix4 = std::array<double, 16>;

Matrix4 product(const Matrix4& a, const Matrix4& b)
{
    Matrix4 c{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                c[r * 4 + j] += a[r * 4 + k] * b[k * 4 + j];
    return c;
}

// exp(a) by scaling, the Taylor series and squaring.
Matrix4 exponential(Matrix4 a)
{
    double size = 0.0;
    for (double v : a)
        size = std::max(size, std::abs(v));
    int squarings = 0;
    while (size > 0.05) {
        size *= 0.5;
        ++squarings;
    }
    const double scale = std::ldexp(1.0, -squarings);
    for (double& v : a)
        v *= scale;
    Matrix4 sum{}, term{};
    for (int d = 0; d < 4; ++d)
        sum[d * 5] = term[d * 5] = 1.0;
    for (int n = 1; n < 16; ++n) {
        term = product(term, a);
        for (int k = 0; k < 16; ++k) {
            term[k] /= n;
            sum[k] += term[k];
        }
    }
    for (int n = 0; n < squarings; ++n)
        sum = product(sum, sum);
    return sum;
}

} // namespace

ServoPlant::ServoPlant(const PlantSettings& settings) : settings_(settings) {}

void ServoPlant::step(double h, double drive, double supply)
{
    if (!(h > 0.0) || !std::isfinite(h))
        return;
    command_ = std::clamp(std::isfinite(drive) ? drive : 0.0, -1.0, 1.0);
    supply = std::isfinite(supply) ? std::max(0.0, supply) : 0.0;
    // The same step from the same state ends in the same state.
    if (resting_ && h == restStep_ && command_ == restCommand_ && supply == restSupply_)
        return;
    const std::array<double, 6> before{x_, v_, y_, spool_, x2_, v2_};
    const int steps = std::max(1, static_cast<int>(std::ceil(h / kMaxStep - 1e-9)));
    prepare(h / steps);
    for (int i = 0; i < steps; ++i)
        substep(supply);
    resting_ = sameState(before);
    restStep_ = h;
    restCommand_ = command_;
    restSupply_ = supply;
}

bool ServoPlant::sameState(const std::array<double, 6>& state) const
{
    // Bit for bit, so that a negative zero is not taken for a positive one.
    const std::array<double, 6> now{x_, v_, y_, spool_, x2_, v2_};
    return std::memcmp(now.data(), state.data(), sizeof(now)) == 0;
}

void ServoPlant::prepare(double h)
{
    if (h == subStep_)
        return;
    subStep_ = h;
    const PlantSettings& s = settings_;
    // The spool: s(t) = u + (s0 - u) e^(-t/T); its mean over the sub-step.
    spoolDecay_ = std::exp(-h / s.valveTimeConstant);
    spoolMean_ = -std::expm1(-h / s.valveTimeConstant) * s.valveTimeConstant / h;
    // The piston's free motion e'' = -(k/m) e - (c/m) e' over h: exp(A h) of the 2 x 2
    // system, e^(mu) (C I + S (A h - mu I)) with mu half its trace and C, S the
    // cosine and sine (or their hyperbolic kin) of its eigenvalues' half difference.
    const double k = s.oilStiffness + s.specimenStiffness, m = s.movingMass, c = s.damping;
    const double a10 = -k / m * h, a11 = -c / m * h; // A h = [0 h; a10 a11]
    const double mu = 0.5 * a11;
    const double d2 = mu * mu + h * a10; // mu^2 - det(A h)
    const double d = std::sqrt(std::abs(d2));
    double cs = 1.0, sn = 1.0;
    if (d > 1e-6) {
        cs = d2 > 0.0 ? std::cosh(d) : std::cos(d);
        sn = (d2 > 0.0 ? std::sinh(d) : std::sin(d)) / d;
    } else { // the series of both
        cs = 1.0 + d2 / 2.0;
        sn = 1.0 + d2 / 6.0;
    }
    const double e = std::exp(mu);
    transition_ = {e * (cs - sn * mu), e * sn * h, e * sn * a10, e * (cs + sn * (a11 - mu))};
    if (twoMasses()) {
        // The free motion of the piston and the second mass on the link: exp(A h).
        const double m2 = s.secondMass, kl = s.linkStiffness, cl = s.linkDamping;
        const Matrix4 a{0.0,          h,                  0.0,          0.0,
                        -(k + kl) / m * h, -(c + cl) / m * h, kl / m * h,   cl / m * h,
                        0.0,          0.0,                0.0,          h,
                        kl / m2 * h,  cl / m2 * h,        -kl / m2 * h, -cl / m2 * h};
        transition2_ = exponential(a);
    }
}

void ServoPlant::propagate(double x, double v, double y, double q, double& xEnd, double& vEnd,
                           std::array<double, 2>* second) const
{
    // m x'' = k_oil (y + q t - x) - c x' - k_s x has the moving equilibrium
    // x_p = x0 + rate t; the rest is free motion. The second mass, on its link, has
    // the same equilibrium (the link carries no force there).
    const PlantSettings& s = settings_;
    const double k = s.oilStiffness + s.specimenStiffness;
    const double rate = s.oilStiffness * q / k;
    const double x0 = (s.oilStiffness * y - s.damping * rate) / k;
    const double e = x - x0, de = v - rate;
    if (!twoMasses()) {
        xEnd = x0 + rate * subStep_ + transition_[0] * e + transition_[1] * de;
        vEnd = rate + transition_[2] * e + transition_[3] * de;
        return;
    }
    const std::array<double, 4> from{e, de, x2_ - x0, v2_ - rate};
    std::array<double, 4> to{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            to[r] += transition2_[r * 4 + c] * from[c];
    xEnd = x0 + rate * subStep_ + to[0];
    vEnd = rate + to[1];
    if (second)
        *second = {x0 + rate * subStep_ + to[2], rate + to[3]};
}

void ServoPlant::flow(double z, double opening, double supply, double& rate, double& slope) const
{
    const PlantSettings& s = settings_;
    // The load pressure against the opening edge, of the high supply pressure.
    const double direction = opening >= 0.0 ? 1.0 : -1.0;
    const double perForce = s.oilStiffness / (s.forceCapacity * 1000.0); // of the high pressure per m
    const double drop = supply - direction * perForce * z;
    // drop / sqrt(|drop| + laminar): the square root, turning linear near zero.
    const double root = std::sqrt(std::abs(drop) + kLaminar);
    const double full = s.maxVelocity / 1000.0 * std::sqrt(1.0 + kLaminar); // m/s at the full opening and drop
    rate = full * opening * drop / root;
    slope = -full * std::abs(opening) * perForce * (0.5 * std::abs(drop) + kLaminar) / (root * root * root);
}

void ServoPlant::substep(double supply)
{
    const double h = subStep_;
    const double u = command_;
    const double opening = u + (spool_ - u) * spoolMean_;
    spool_ = u + (spool_ - u) * spoolDecay_;
    const double end = settings_.stroke / 2000.0;
    double q = 0.0;
    if (supply > 0.0 && opening != 0.0) {
        // The flow at the start of the sub-step, its slope in the oil column's
        // compression, and the piston's mean speed if the flow held (the predictor).
        const double z = y_ - x_;
        double rate = 0.0, slope = 0.0;
        flow(z, opening, supply, rate, slope);
        double xEnd = 0.0, vEnd = 0.0;
        propagate(x_, v_, y_, rate, xEnd, vEnd);
        const double speed = (std::clamp(xEnd, -end, end) - x_) / h;
        // z' = Q(z) - speed, linear in z about its start, solved exactly over h.
        const double w = slope * h; // <= 0
        const double relax = w > -0.01 ? 1.0 + w * (0.5 + w / 6.0) : std::expm1(w) / w;
        q = speed + (rate - speed) * relax;
    }
    std::array<double, 2> second{x2_, v2_};
    propagate(x_, v_, y_, q, x_, v_, &second);
    x2_ = second[0];
    v2_ = second[1];
    y_ += q * h;
    if (x_ > end || x_ < -end) {
        x_ = std::clamp(x_, -end, end);
        v_ = 0.0;
    }
}
