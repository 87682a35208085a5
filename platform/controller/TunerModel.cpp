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

// Polynomials in z^-1, coefficients from the constant term up.
using Poly = std::vector<double>;

Poly times(const Poly& a, const Poly& b)
{
    Poly c(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            c[i + j] += a[i] * b[j];
    return c;
}

Poly plus(const Poly& a, const Poly& b, double f = 1.0)
{
    Poly c(std::max(a.size(), b.size()), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        c[i] += a[i];
    for (std::size_t i = 0; i < b.size(); ++i)
        c[i] += f * b[i];
    return c;
}

// Every root of the polynomial a(z^-1) z^n (a's constant term the leading one) lies
// strictly inside the unit circle: the Schur-Cohn recursion, which lowers the degree by
// one while the leading coefficient outweighs the constant one.
bool rootsInside(const Poly& a)
{
    // c[k]: the coefficient of z^k, in extended precision: a slow loop has poles within
    // a millionth of the unit circle, which the recursion's differences must resolve.
    using Real = long double;
    std::vector<Real> c(a.rbegin(), a.rend());
    while (c.size() > 1 && c.back() == 0.0L)
        c.pop_back();
    for (Real v : c)
        if (!std::isfinite(v))
            return false;
    while (c.size() > 1) {
        const std::size_t n = c.size() - 1;
        if (!(std::abs(c[n]) > std::abs(c[0])))
            return false;
        std::vector<Real> next(n);
        Real size = 0.0L;
        for (std::size_t k = 1; k <= n; ++k) {
            next[k - 1] = c[n] * c[k] - c[0] * c[n - k];
            size = std::max(size, std::abs(next[k - 1]));
        }
        if (!(size > 0.0L))
            return false;
        for (Real& v : next)
            v /= size;
        c = std::move(next);
    }
    return true;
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
// decays, then golden sections about the best (or, given a start, golden sections
// within the angle's span about it). Its explained energy in `energy`.
Ring findRinging(const std::vector<double>& left, const std::vector<long>& ticks, std::size_t n, double& energy,
                 const Ring* start = nullptr, double span = 0.0)
{
    constexpr int kAngles = 160;
    // Falls to 1/e over 1 to about 3000 ticks.
    constexpr double kQuick = 0.0, kSlow = 8.0;
    constexpr int kDecays = 9;
    const double least = std::min(std::numbers::pi * 0.5, 4.0 * std::numbers::pi / static_cast<double>(n));
    Ring best;
    energy = 0.0;
    double bestAngle = 0.0, bestQ = 0.0;
    if (start) {
        bestAngle = start->angle;
        bestQ = -std::log(-std::log(start->decay));
        energy = explained(left, ticks, n, start->decay, start->angle);
    }
    for (int a = 0; a < kAngles && !start; ++a) {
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
        constexpr int kFine = 5 * kDecays;
        const double top = kSlow + 4.0, span = (top - kQuick) / kFine;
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
    double angleSpan = start ? span : (std::numbers::pi - least) / kAngles;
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

// The ringing searched at the record's own rate over its first kSearched ticks and on
// the record averaged over blocks of 2, 4, 8... ticks (a slow ringing then has few
// blocks to a cycle, and the whole record's cycles show its decay); each found is
// refined at the record's own rate and weighed there over the first `weighed` ticks:
// the one that explains most.
constexpr std::size_t kSearched = 3000;
constexpr std::size_t kLeastBlocks = 256;

Ring findRingingOverRates(const std::vector<double>& left, const std::vector<long>& ticks, std::size_t n,
                          std::size_t weighed, double& energy)
{
    Ring best;
    energy = 0.0;
    for (std::size_t m = 1; m == 1 || n / m >= kLeastBlocks; m *= 2) {
        const std::size_t count = std::min(kSearched, n / m);
        std::vector<double> blocks(count, 0.0);
        std::vector<long> at(count, 0);
        for (std::size_t j = 0; j < count; ++j) {
            double sum = 0.0, when = 0.0;
            for (std::size_t k = j * m; k < (j + 1) * m; ++k)
                sum += left[k], when += static_cast<double>(ticks[k]);
            blocks[j] = sum / static_cast<double>(m);
            at[j] = std::lround(when / static_cast<double>(m * m));
        }
        double found = 0.0;
        const Ring ring = findRinging(blocks, at, count, found);
        if (!ring.on)
            continue;
        // At the record's own rate: the angle and decay per tick, refined within the
        // blocks' resolution.
        const double md = static_cast<double>(m);
        const Ring start{true, std::pow(ring.decay, 1.0 / md), ring.angle / md};
        double e = 0.0;
        const Ring own = m == 1 ? ring
                                : findRinging(left, ticks, weighed, e, &start,
                                              std::max(start.angle * 0.05, 2.0 * std::numbers::pi / static_cast<double>(weighed)));
        e = explained(left, ticks, weighed, own.decay, own.angle);
        if (own.on && e > energy) {
            energy = e;
            best = own;
        }
    }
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

// A ringing of a moving mass on the oil column at the resonance wn with the damping
// ratio zeta, as the ticks sample it: a mass on the column rings in the step response
// of the flow (the velocity gain behind the valve's lag) by the residue of
// gain wn^2 / (s^2 (1 + lag s) (s^2 + 2 zeta wn s + wn^2)) at its pole, so a low
// resonance rings large and a high one small. Its energy over the given ticks in
// `energy`; none (decay 0) where it folds onto naught or half the rate.
TunerModel::Ringing massRinging(double gain, double lag, double tick, double wn, double zeta, std::size_t ticks,
                                double& energy)
{
    const std::complex<double> pole(-zeta * wn, wn * std::sqrt(1.0 - zeta * zeta));
    const std::complex<double> residue = gain * wn * wn / (pole * pole * (1.0 + lag * pole) * (pole - std::conj(pole)));
    const double decay = std::exp(pole.real() * tick);
    double angle = std::remainder(pole.imag() * tick, 2.0 * std::numbers::pi);
    double c1 = 2.0 * residue.real(), c2 = -2.0 * residue.imag();
    if (angle < 0.0) // folded: the sine turns over
        angle = -angle, c2 = -c2;
    energy = 0.0;
    if (!(angle > 1e-6) || !(angle < std::numbers::pi - 1e-6))
        return {};
    const double fall = 2.0 * std::log(decay); // of the squares, per tick
    energy = 0.5 * (c1 * c1 + c2 * c2) * std::expm1(fall * static_cast<double>(ticks)) / std::expm1(fall);
    return {decay, angle, c1, c2};
}

// The ringings of the moving mass on the oil column that a record of the given ticks
// would not have shown above the noise's energy (per unit of drive, in full scales
// squared), over resonances from 1 Hz to 20 kHz: each at the least damping at which it
// stays hidden (a less damped one lasts longer and would have shown), and never less
// than kHiddenDamping; scaled to High by toHigh. The open valve's share of the run's
// damping is small beside that and is left out.
std::vector<TunerModel::Ringing> hiddenRingings(double gain, double lag, double tick, std::size_t searched,
                                                double noiseEnergy, double toHigh)
{
    std::vector<TunerModel::Ringing> out;
    constexpr int kCandidates = 96;
    constexpr double kMostDamping = 0.7;
    const double lowest = 2.0 * std::numbers::pi * 1.0, highest = 2.0 * std::numbers::pi * 2.0e4;
    for (int k = 0; k <= kCandidates; ++k) {
        const double wn = lowest * std::pow(highest / lowest, static_cast<double>(k) / kCandidates);
        double energy = 0.0;
        double zeta = TunerModel::kHiddenDamping;
        TunerModel::Ringing ring = massRinging(gain, lag, tick, wn, zeta, searched, energy);
        if (energy > noiseEnergy) {
            // Shown at that damping: the least damping that hides it, by bisection.
            double seen = zeta, hidden = kMostDamping;
            massRinging(gain, lag, tick, wn, hidden, searched, energy);
            if (energy > noiseEnergy)
                continue; // shown however damped
            for (int n = 0; n < 30; ++n) {
                const double mid = std::sqrt(seen * hidden);
                massRinging(gain, lag, tick, wn, mid, searched, energy);
                (energy > noiseEnergy ? seen : hidden) = mid;
            }
            zeta = hidden;
            ring = massRinging(gain, lag, tick, wn, zeta, searched, energy);
        }
        if (!(ring.decay > 0.0))
            continue;
        out.push_back({ring.decay, ring.angle, toHigh * ring.c1, toHigh * ring.c2});
    }
    return out;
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
    const std::size_t searched = std::min<std::size_t>(n, 4 * kSearched);
    double energy = 0.0;
    const Ring ring = findRingingOverRates(left, rec.ticks, n, searched, energy);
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
    if (!out.ringing)
        out.hidden = hiddenRingings(fit.coef[0] / fullScale / drive, fit.lag, tick, searched,
                                    40.0 * floor * floor / (drive * drive * fullScale * fullScale), toHigh);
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

namespace {

// The closed loop's characteristic polynomial in z^-1: the plant's denominator times the
// controller's plus their numerators (P + I h / (1 - z^-1), held over the tick).
Poly characteristic(const TunerModel& m, double p, double i)
{
    const double h = m.tick;
    const double fade = std::exp(-h / m.lag), spread = -m.lag * std::expm1(-h / m.lag);
    // The integrator behind the lag: N / D.
    Poly num{0.0, m.gain * (h - spread), m.gain * (spread * (1.0 - fade) - (h - spread) * fade)};
    Poly den = times({1.0, -1.0}, {1.0, -fade});
    if (m.ringing) {
        const double rc = m.decay * std::cos(m.angle), rs = m.decay * std::sin(m.angle);
        const Poly ringDen{1.0, -2.0 * rc, m.decay * m.decay};
        const Poly ringNum =
            plus(times({1.0, -1.0}, {m.c1, -m.c1 * rc + m.c2 * rs}), ringDen, -m.c1);
        num = plus(times(num, ringDen), times(ringNum, den));
        den = times(den, ringDen);
    }
    // Without an integral the controller is P alone (no pole at z = 1).
    const Poly ctlNum = i != 0.0 ? Poly{p + i * h, -p} : Poly{p};
    const Poly ctlDen = i != 0.0 ? Poly{1.0, -1.0} : Poly{1.0};
    return plus(times(den, ctlDen), times(num, ctlNum));
}

} // namespace

bool TunerModel::stable(double p, double i) const
{
    return good && rootsInside(characteristic(*this, p, i));
}

TunerModel TunerModel::with(const Ringing& ring) const
{
    TunerModel out = *this;
    out.ringing = true;
    out.decay = ring.decay;
    out.angle = ring.angle;
    out.c1 = ring.c1;
    out.c2 = ring.c2;
    out.hidden.clear();
    return out;
}

bool TunerModel::stableWithHidden(double p, double i, double multiple) const
{
    for (const Ringing& ring : hidden) {
        const TunerModel m = with(ring);
        // Stable at the gains and at every step up to the multiple.
        for (int k = 0; k <= 8; ++k) {
            const double f = std::pow(std::max(1.0, multiple), k / 8.0);
            if (!m.stable(f * p, f * i))
                return false;
        }
    }
    return true;
}

double TunerModel::gainMargin(double p, double i) const
{
    using C = std::complex<double>;
    if (!stable(p, i))
        return 0.0;
    const double h = tick, nyquist = std::numbers::pi / h;
    // Logarithmically from low frequencies, evenly to half the rate, and closely about
    // the ringing's peak; the poles below confirm what the sweep finds.
    std::vector<double> ws;
    constexpr int kPoints = 3000;
    const double lowest = 1e-2;
    for (int k = 0; k <= kPoints; ++k)
        ws.push_back(lowest * std::pow(nyquist / lowest, static_cast<double>(k) / kPoints));
    for (int k = 1; k <= kSweep; ++k)
        ws.push_back(nyquist * k / kSweep);
    if (ringing) {
        const double centre = angle / h, width = std::max(1e-6, -std::log(decay)) / h;
        for (int k = -200; k <= 200; ++k) {
            const double w = centre + width * 10.0 * k / 200.0;
            if (w > lowest && w < nyquist)
                ws.push_back(w);
        }
    }
    std::sort(ws.begin(), ws.end());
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
    // The poles decide: the loop must stay stable at every gain up to the margin found;
    // where it does not, the margin is where it first goes unstable.
    constexpr double kLargest = 1.0e3;
    const double top = std::min(margin, kLargest);
    constexpr int kChecks = 64;
    double lo = 1.0;
    for (int k = 1; k <= kChecks; ++k) {
        const double f = std::pow(top, static_cast<double>(k) / kChecks) * (k == kChecks ? 0.999 : 1.0);
        if (stable(f * p, f * i)) {
            lo = f;
            continue;
        }
        double hi = f;
        for (int n = 0; n < 40; ++n) {
            const double mid = std::sqrt(lo * hi);
            (stable(mid * p, mid * i) ? lo : hi) = mid;
        }
        return lo;
    }
    return margin;
}

double TunerModel::ringFrequency() const
{
    return ringing ? angle / (2.0 * std::numbers::pi * tick) : 0.0;
}
