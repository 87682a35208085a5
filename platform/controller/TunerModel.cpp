#include "platform/controller/TunerModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr int kTerms = 6; // the most terms a least-squares fit has

using Normal = std::array<double, kTerms * kTerms>;
using Terms = std::array<double, kTerms>;

// A ringing the fit carries: per sample decay and angle; none when off.
struct Ring
{
    bool on = false;
    double decay = 0.0, angle = 0.0;
};

// The least squares of the record on the model's terms for one lag (and ringing):
// the ramp behind the lag, the slowing (-t^2), and the ringing's two terms.
struct Fit
{
    double lag = 0.0, residual = 0.0;
    Terms coef{}; // ramp, slowing, ringing cos, ringing sin
    bool good = false;
};

// Solves the n x n system a x = b (row-major at a stride of kTerms) by elimination with
// pivoting.
bool solve(Normal& a, Terms& b, int n)
{
    constexpr int w = kTerms;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs(a[r * w + c]) > std::abs(a[pivot * w + c]))
                pivot = r;
        if (!(std::abs(a[pivot * w + c]) > 1e-300))
            return false;
        for (int k = 0; k < n; ++k)
            std::swap(a[c * w + k], a[pivot * w + k]);
        std::swap(b[c], b[pivot]);
        for (int r = 0; r < n; ++r) {
            if (r == c)
                continue;
            const double f = a[r * w + c] / a[c * w + c];
            for (int k = c; k < n; ++k)
                a[r * w + k] -= f * a[c * w + k];
            b[r] -= f * b[c];
        }
    }
    for (int c = 0; c < n; ++c)
        b[c] /= a[c * w + c];
    return std::all_of(b.begin(), b.begin() + n, [](double v) { return std::isfinite(v); });
}

// The record's samples: time, tick number since the opening, travel.
struct Record
{
    const std::vector<double>& times;
    const std::vector<double>& travel;
    std::vector<long> ticks;
    std::size_t n = 0;
};

Fit fitWith(const Record& rec, double lag, const Ring& ring)
{
    const int terms = ring.on ? 4 : 2;
    Normal a{};
    Terms rhs{};
    double rr = 0.0;
    const std::complex<double> z = std::polar(ring.decay, ring.angle);
    std::complex<double> power = 1.0;
    long at = 0;
    for (std::size_t i = 0; i < rec.n; ++i) {
        const double t = rec.times[i];
        std::array<double, 4> basis{t + lag * std::expm1(-t / lag), -t * t, 0.0, 0.0};
        if (ring.on) {
            const long step = rec.ticks[i] - at;
            power *= step == 1 ? z : std::pow(z, static_cast<double>(step));
            at = rec.ticks[i];
            basis[2] = power.real() - 1.0;
            basis[3] = power.imag();
        }
        for (int r = 0; r < terms; ++r) {
            for (int c = 0; c < terms; ++c)
                a[r * kTerms + c] += basis[r] * basis[c];
            rhs[r] += basis[r] * rec.travel[i];
        }
        rr += rec.travel[i] * rec.travel[i];
    }
    Fit out;
    out.lag = lag;
    Terms coef = rhs;
    if (!solve(a, coef, terms))
        return out;
    out.coef = coef;
    out.residual = rr;
    for (int r = 0; r < terms; ++r)
        out.residual -= coef[r] * rhs[r];
    out.good = std::isfinite(out.residual);
    return out;
}

// The best lag: a coarse logarithmic scan, then a golden section about the best.
Fit fitRun(const Record& rec, const Ring& ring)
{
    const double shortest = 1.0e-4, longest = 0.5 * rec.times[rec.n - 1];
    Fit best;
    if (!(longest > shortest))
        return best;
    constexpr int kScan = 48;
    const double ratio = std::pow(longest / shortest, 1.0 / kScan);
    int at = -1;
    for (int i = 0; i <= kScan; ++i) {
        const Fit f = fitWith(rec, shortest * std::pow(ratio, i), ring);
        if (f.good && (at < 0 || f.residual < best.residual)) {
            best = f;
            at = i;
        }
    }
    if (at < 0)
        return best;
    double lo = std::log(shortest * std::pow(ratio, std::max(0, at - 1)));
    double hi = std::log(shortest * std::pow(ratio, std::min(kScan, at + 1)));
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int i = 0; i < 40; ++i) {
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        const Fit fa = fitWith(rec, std::exp(a), ring);
        const Fit fb = fitWith(rec, std::exp(b), ring);
        if (!fa.good || !fb.good)
            break;
        if (fa.residual < fb.residual)
            hi = b;
        else
            lo = a;
    }
    const Fit f = fitWith(rec, std::exp(0.5 * (lo + hi)), ring);
    if (f.good && f.residual <= best.residual)
        best = f;
    return best;
}

// How much of the left-over a damped oscillation of the given decay and angle explains.
double explained(const std::vector<double>& left, const std::vector<long>& ticks, std::size_t n, double decay,
                 double angle)
{
    const std::complex<double> z = std::polar(decay, angle);
    std::complex<double> power = 1.0;
    long at = 0;
    double cc = 0.0, cs = 0.0, ss = 0.0, rc = 0.0, rs = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const long step = ticks[i] - at;
        power *= step == 1 ? z : std::pow(z, static_cast<double>(step));
        at = ticks[i];
        const double c = power.real(), s = power.imag();
        cc += c * c;
        cs += c * s;
        ss += s * s;
        rc += left[i] * c;
        rs += left[i] * s;
        if (std::norm(power) < 1e-24)
            break; // died away
    }
    const double det = cc * ss - cs * cs;
    if (!(det > 1e-12 * (cc * ss)) || !(det > 0.0))
        return 0.0;
    return (rc * (ss * rc - cs * rs) + rs * (cc * rs - cs * rc)) / det;
}

// The decay of a ringing by the number of ticks it takes to fall to 1/e: q = ln of it.
double decayOf(double q) { return std::exp(-std::exp(-q)); }

// The oscillation that explains most of what the smooth fit left: a scan of angles and
// decays, then golden sections about the best. Its explained energy in `energy`.
Ring findRinging(const std::vector<double>& left, const std::vector<long>& ticks, std::size_t n, double& energy)
{
    constexpr int kAngles = 160;
    // Falls to 1/e over 1 to about 3000 ticks.
    constexpr double kQuick = 0.0, kSlow = 8.0;
    constexpr int kDecays = 9;
    const double least = std::min(std::numbers::pi * 0.5, 4.0 * std::numbers::pi / static_cast<double>(n));
    Ring best;
    energy = 0.0;
    double bestAngle = 0.0, bestQ = 0.0;
    for (int a = 0; a < kAngles; ++a) {
        const double angle = least + (std::numbers::pi - least) * (a + 0.5) / kAngles;
        for (int d = 0; d < kDecays; ++d) {
            const double q = kQuick + (kSlow - kQuick) * d / (kDecays - 1);
            const double e = explained(left, ticks, n, decayOf(q), angle);
            if (e > energy) {
                energy = e;
                bestAngle = angle;
                bestQ = q;
            }
        }
    }
    if (!(energy > 0.0))
        return best;
    // The larger of f over [lo, hi] by golden sections.
    auto golden = [](double lo, double hi, const auto& f) {
        const double g = 0.5 * (std::sqrt(5.0) - 1.0);
        for (int i = 0; i < 24; ++i) {
            const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
            if (f(a) > f(b))
                hi = b;
            else
                lo = a;
        }
        return 0.5 * (lo + hi);
    };
    // The decay anew over its whole scan at each refined angle: at a coarse angle the
    // best decay is a quick one (a slow ringing drifts off a wrong angle), so a search
    // only about it would not reach a slow decay.
    auto bestDecay = [&](double angle) {
        constexpr int kFine = 4 * kDecays;
        const double top = kSlow + 2.0, span = (top - kQuick) / kFine;
        double q = bestQ, most = -1.0;
        for (int d = 0; d <= kFine; ++d) {
            const double at = kQuick + span * d;
            const double e = explained(left, ticks, n, decayOf(at), angle);
            if (e > most)
                most = e, q = at;
        }
        return golden(std::max(kQuick, q - span), std::min(top, q + span),
                      [&](double at) { return explained(left, ticks, n, decayOf(at), angle); });
    };
    double angleSpan = (std::numbers::pi - least) / kAngles;
    for (int round = 0; round < 3; ++round) {
        bestAngle = golden(std::max(least, bestAngle - angleSpan), std::min(std::numbers::pi, bestAngle + angleSpan),
                           [&](double a) { return explained(left, ticks, n, decayOf(bestQ), a); });
        bestQ = bestDecay(bestAngle);
        angleSpan *= 0.3;
    }
    energy = explained(left, ticks, n, decayOf(bestQ), bestAngle);
    best = {true, decayOf(bestQ), bestAngle};
    return best;
}

// The ringing's amplitude in the actuator's load over the run (load units): the load
// fitted on a constant, the speed's rise behind the lag, the travel's ramp, the slowing
// and the ringing's two terms at its decay and angle in the run. Negative when the fit
// fails.
double loadRinging(const Record& rec, const std::vector<double>& loads, double lag, const Ring& ring)
{
    Normal a{};
    Terms rhs{};
    const std::complex<double> z = std::polar(ring.decay, ring.angle);
    std::complex<double> power = 1.0;
    long at = 0;
    for (std::size_t i = 0; i < rec.n; ++i) {
        const double t = rec.times[i];
        const long step = rec.ticks[i] - at;
        power *= step == 1 ? z : std::pow(z, static_cast<double>(step));
        at = rec.ticks[i];
        const Terms basis{1.0, -std::expm1(-t / lag), t + lag * std::expm1(-t / lag), t * t, power.real(), power.imag()};
        for (int r = 0; r < kTerms; ++r) {
            for (int c = 0; c < kTerms; ++c)
                a[r * kTerms + c] += basis[r] * basis[c];
            rhs[r] += basis[r] * loads[i];
        }
    }
    Terms coef = rhs;
    return solve(a, coef, kTerms) ? std::hypot(coef[4], coef[5]) : -1.0;
}

// The ringing's decay per tick at rest: the run's less the open valve's share.
double restDecay(const Record& rec, const Fit& fit, const Ring& ring, const TunerModel::Conditions& run, double tick)
{
    const double runRate = -std::log(ring.decay) / tick; // 1/s
    double valve = runRate;                             // unknown: all of it
    const double travelRinging = std::hypot(fit.coef[2], fit.coef[3]);
    const double supplied = run.capacity * std::clamp(run.supply, 0.0, 1.0);
    // A decay is told over some cycles of the ringing or where it died away within the
    // record: a shorter record of a lasting ringing (a run held early by a stiff
    // specimen) leaves the damping at rest unknown.
    const double cycles = ring.angle * static_cast<double>(rec.n) / (2.0 * std::numbers::pi);
    const bool told = cycles >= TunerModel::kLeastCycles || runRate * tick * static_cast<double>(rec.n) >= 2.0;
    if (told && run.loads.size() >= rec.n && supplied > 0.0 && travelRinging > 0.0) {
        const double loadRing = loadRinging(rec, run.loads, fit.lag, ring);
        double mean = 0.0;
        for (std::size_t i = 0; i < rec.n; ++i)
            mean += std::abs(run.loads[i]) / static_cast<double>(rec.n);
        const double stiffness = loadRing / travelRinging; // load per feedback unit
        const double left = supplied - mean;                // what the supply still pushes
        if (loadRing >= 0.0 && left > 0.0 && std::isfinite(stiffness))
            valve = TunerModel::kValveShareMargin * stiffness * fit.coef[0] / (4.0 * left);
    }
    const double least = TunerModel::kLeastDamping * ring.angle / tick;
    const double rest = std::clamp(runRate - valve, std::min(least, runRate), runRate);
    return std::exp(-rest * tick);
}

} // namespace

TunerModel TunerModel::identify(const std::vector<double>& times, const std::vector<double>& travel, double drive,
                                double fullScale, double noise, const Conditions& run)
{
    TunerModel out;
    const std::size_t n = std::min(times.size(), travel.size());
    if (n < 4 || !(drive > 0.0) || !(fullScale > 0.0))
        return out;
    const double tick = (times[n - 1] - times[0]) / static_cast<double>(n - 1);
    if (!(tick > 0.0))
        return out;
    Record rec{times, travel, std::vector<long>(n), n};
    for (std::size_t i = 0; i < n; ++i)
        rec.ticks[i] = std::lround(times[i] / tick);
    Fit fit = fitRun(rec, Ring{});
    if (!fit.good || !(fit.coef[0] > 0.0))
        return out;
    // What the smooth fit leaves, searched for a ringing over its first part.
    std::vector<double> left(n);
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = times[i];
        left[i] = travel[i] - fit.coef[0] * (t + fit.lag * std::expm1(-t / fit.lag)) + fit.coef[1] * t * t;
        largest = std::max(largest, std::abs(travel[i]));
    }
    const std::size_t searched = std::min<std::size_t>(n, 3000);
    double energy = 0.0;
    const Ring ring = findRinging(left, rec.ticks, searched, energy);
    // Standing out of the noise: several times what the best of so many tries finds in
    // noise alone.
    const double floor = std::max(noise, 1e-6 * largest);
    if (ring.on && energy > 40.0 * floor * floor) {
        const Fit withRing = fitRun(rec, ring);
        if (withRing.good && withRing.coef[0] > 0.0 && withRing.residual < fit.residual) {
            fit = withRing;
            out.ringing = true;
            out.runDecay = ring.decay;
            out.decay = restDecay(rec, fit, ring, run, tick);
            out.angle = ring.angle;
            out.c1 = fit.coef[2] / fullScale / drive;
            out.c2 = fit.coef[3] / fullScale / drive;
        }
    }
    // At High the same opening lets in more flow by the root of the pressures.
    const double toHigh = run.supply > 0.0 && run.supply < 1.0 ? std::sqrt(1.0 / run.supply) : 1.0;
    out.c1 *= toHigh;
    out.c2 *= toHigh;
    out.gain = toHigh * fit.coef[0] / fullScale / drive;
    out.lag = fit.lag;
    out.tick = tick;
    out.residual = std::sqrt(std::max(0.0, fit.residual) / static_cast<double>(n)) / fullScale;
    out.good = std::isfinite(out.gain) && out.gain > 0.0;
    return out;
}

TunerModel::Response TunerModel::step(double p, double i, double seconds) const
{
    const double h = tick;
    const double fade = std::exp(-h / lag), spread = -lag * std::expm1(-h / lag);
    const long ticks = std::max(10L, static_cast<long>(std::ceil(seconds / h)));
    const std::complex<double> z = std::polar(decay, angle);
    double y = 0.0, s = 0.0, integral = 0.0, peak = 0.0, last = 0.0;
    std::complex<double> w = 0.0; // the ringing's modes of the drive's steps so far
    long lastOut = 0;
    for (long k = 0; k < ticks; ++k) {
        double out = y;
        if (ringing)
            out += c1 * (w.real() - last) + c2 * w.imag();
        const double e = 1.0 - out;
        peak = std::max(peak, out);
        if (std::abs(out - 1.0) > 0.01 || !std::isfinite(out))
            lastOut = k;
        if (!std::isfinite(out))
            break;
        integral += e * h;
        const double u = p * e + i * integral;
        if (ringing) {
            w = (w + (u - last)) * z;
            last = u;
        }
        y += gain * (u * h + (s - u) * spread);
        s = u + (s - u) * fade;
    }
    Response r;
    r.overshoot = std::isfinite(peak) ? peak - 1.0 : 1e9;
    r.settling = static_cast<double>(lastOut) * h;
    r.settled = std::isfinite(peak) && lastOut < static_cast<long>(0.8 * static_cast<double>(ticks));
    return r;
}

std::complex<double> TunerModel::plant(double w) const
{
    using C = std::complex<double>;
    const double h = tick;
    const C zi = std::polar(1.0, -w * h); // z^-1
    const double fade = std::exp(-h / lag), spread = -lag * std::expm1(-h / lag);
    // The integrator behind the lag, held over each tick.
    const C smooth = gain * ((h - spread) * (1.0 - fade * zi) + spread * (1.0 - fade) * zi) * zi /
                     ((1.0 - zi) * (1.0 - fade * zi));
    if (!ringing)
        return smooth;
    const double rc = decay * std::cos(angle), rs = decay * std::sin(angle);
    const C ring = (1.0 - zi) * (c1 * (1.0 - rc * zi) + c2 * rs * zi) / (1.0 - 2.0 * rc * zi + decay * decay * zi * zi) - c1;
    return smooth + ring;
}

double TunerModel::gainMargin(double p, double i) const
{
    using C = std::complex<double>;
    const double h = tick, nyquist = std::numbers::pi / h;
    std::vector<double> ws;
    constexpr int kPoints = 3000;
    const double lowest = 1e-2;
    for (int k = 0; k <= kPoints; ++k)
        ws.push_back(lowest * std::pow(nyquist / lowest, static_cast<double>(k) / kPoints));
    if (ringing) { // closely about the ringing's peak
        const double centre = angle / h, width = std::max(1e-6, -std::log(decay)) / h;
        for (int k = -200; k <= 200; ++k) {
            const double w = centre + width * 10.0 * k / 200.0;
            if (w > lowest && w < nyquist)
                ws.push_back(w);
        }
        std::sort(ws.begin(), ws.end());
    }
    auto loop = [&](double w) {
        const C zi = std::polar(1.0, -w * h);
        return (p + i * h / (1.0 - zi)) * plant(w);
    };
    double margin = std::numeric_limits<double>::infinity();
    bool crossed = false; // past the gain crossover
    C before = loop(ws.front());
    for (std::size_t k = 1; k < ws.size(); ++k) {
        const C now = loop(ws[k]);
        crossed = crossed || std::abs(now) < 1.0;
        if (crossed && (before.imag() > 0.0) != (now.imag() > 0.0)) {
            const double f = before.imag() / (before.imag() - now.imag());
            const C at = before + f * (now - before);
            if (at.real() < 0.0)
                margin = std::min(margin, 1.0 / std::abs(at));
        }
        before = now;
    }
    if (!crossed)
        return 0.0;
    // At half the rate the response is real.
    if (before.real() < 0.0)
        margin = std::min(margin, 1.0 / std::abs(before));
    return margin;
}

double TunerModel::ringFrequency() const
{
    return ringing ? angle / (2.0 * std::numbers::pi * tick) : 0.0;
}
