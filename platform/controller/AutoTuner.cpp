#include "platform/controller/AutoTuner.h"

#include <algorithm>
#include <cmath>

namespace {

// The recorded run's model: travel = k (t - lag (1 - e^(-t/lag))) - b t^2.
struct Fit
{
    double k = 0.0, b = 0.0, lag = 0.0, residual = 0.0;
    bool good = false;
};

Fit fitWithLag(const std::vector<double>& times, const std::vector<double>& travel, std::size_t n, double lag)
{
    // Least squares in k and b for the given lag.
    double s11 = 0.0, s12 = 0.0, s22 = 0.0, r1 = 0.0, r2 = 0.0, rr = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = times[i];
        const double ramp = t + lag * std::expm1(-t / lag);
        const double bend = -t * t;
        s11 += ramp * ramp;
        s12 += ramp * bend;
        s22 += bend * bend;
        r1 += ramp * travel[i];
        r2 += bend * travel[i];
        rr += travel[i] * travel[i];
    }
    Fit out;
    out.lag = lag;
    const double det = s11 * s22 - s12 * s12;
    if (!(det > 1e-300 * s11 * s22))
        return out;
    out.k = (r1 * s22 - r2 * s12) / det;
    out.b = (s11 * r2 - s12 * r1) / det;
    out.residual = rr - out.k * r1 - out.b * r2;
    out.good = std::isfinite(out.k) && std::isfinite(out.b);
    return out;
}

// The best lag: a coarse logarithmic scan, then a golden section about the best.
Fit fitRun(const std::vector<double>& times, const std::vector<double>& travel, std::size_t n)
{
    const double shortest = 1.0e-4, longest = 0.5 * times[n - 1];
    Fit best;
    if (!(longest > shortest))
        return best;
    constexpr int kScan = 48;
    const double ratio = std::pow(longest / shortest, 1.0 / kScan);
    int at = -1;
    for (int i = 0; i <= kScan; ++i) {
        const Fit f = fitWithLag(times, travel, n, shortest * std::pow(ratio, i));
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
        const Fit fa = fitWithLag(times, travel, n, std::exp(a));
        const Fit fb = fitWithLag(times, travel, n, std::exp(b));
        if (!fa.good || !fb.good)
            break;
        if (fa.residual < fb.residual)
            hi = b;
        else
            lo = a;
    }
    const Fit f = fitWithLag(times, travel, n, std::exp(0.5 * (lo + hi)));
    if (f.good && f.residual <= best.residual)
        best = f;
    return best;
}

// A unit step on the identified loop as the controller closes it: the plant
// y' = gain s, s' = (u - s) / lag, sampled at each tick, the output u = P e + I sum(e h)
// held over the tick.
struct Response
{
    double overshoot = 0.0; // of the step
    double settling = 0.0;  // s until it stays within 1 % of the step
};

Response stepResponse(double p, double i, double gain, double lag, double tick, double seconds)
{
    const double decay = std::exp(-tick / lag), spread = -lag * std::expm1(-tick / lag);
    const long ticks = std::max(10L, static_cast<long>(std::ceil(seconds / tick)));
    double y = 0.0, s = 0.0, integral = 0.0, peak = 0.0;
    long lastOut = 0;
    for (long k = 0; k < ticks; ++k) {
        const double e = 1.0 - y;
        integral += e * tick;
        const double u = p * e + i * integral;
        y += gain * (u * tick + (s - u) * spread);
        s = u + (s - u) * decay;
        peak = std::max(peak, y);
        if (std::abs(y - 1.0) > 0.01 || !std::isfinite(y))
            lastOut = k + 1;
        if (!std::isfinite(y))
            break;
    }
    return {std::isfinite(peak) ? peak - 1.0 : 1e9, static_cast<double>(lastOut) * tick};
}

} // namespace

void AutoTuner::start(double now, double level1, double level2, double fullScale, bool canRun)
{
    running_ = true;
    valveOpen_ = false;
    hasProposal_ = false;
    quietSeen_ = false;
    fastest_ = 0.0;
    start_ = now;
    low_ = std::min(level1, level2);
    high_ = std::max(level1, level2);
    fullScale_ = fullScale > 0.0 ? fullScale : 1.0;
    times_.clear();
    travel_.clear();
    if (!canRun)
        finish(CannotStart);
    else if (!(high_ - low_ >= kLeastRange * fullScale_))
        finish(RangeTooSmall);
}

AutoTuner::Step AutoTuner::tick(double now, double feedback)
{
    if (!running_)
        return Step::Nothing;
    if (!valveOpen_) {
        // Holding still: the feedback's spread is its noise.
        quietLow_ = quietSeen_ ? std::min(quietLow_, feedback) : feedback;
        quietHigh_ = quietSeen_ ? std::max(quietHigh_, feedback) : feedback;
        quietSeen_ = true;
        if (now - start_ < kSettle)
            return Step::Nothing;
        // Toward the end level farther away, half the way there.
        const double up = high_ - feedback, down = feedback - low_;
        const double direction = up >= down ? 1.0 : -1.0;
        origin_ = feedback;
        wanted_ = 0.5 * std::max(up, down);
        drive_ = direction * kDrive;
        opened_ = now;
        valveOpen_ = true;
        return Step::OpenValve;
    }
    const double moved = (feedback - origin_) * (drive_ > 0.0 ? 1.0 : -1.0);
    times_.push_back(now - opened_);
    travel_.push_back(moved);
    const double noise = quietHigh_ - quietLow_;
    bool done = moved >= wanted_ || now - opened_ >= kMaxRun;
    // Against the valve: no need to go on.
    done = done || moved <= -std::max(kLeastRange * fullScale_, 4.0 * noise);
    // A stall: the speed, once clear of the noise, falls well below the fastest.
    const double speed = recentSpeed();
    fastest_ = std::max(fastest_, speed);
    done = done || (fastest_ * kSpeedWindow > 4.0 * noise && fastest_ > 0.0 && speed < kStall * fastest_);
    if (!done)
        return Step::Nothing;
    proposal_ = derive(times_, travel_, kDrive, fullScale_);
    hasProposal_ = true;
    running_ = valveOpen_ = false;
    return Step::ReleaseValve;
}

double AutoTuner::recentSpeed() const
{
    const std::size_t n = std::min(times_.size(), travel_.size());
    if (n < 2 || times_[n - 1] - times_[0] < kSpeedWindow)
        return 0.0; // not yet a whole window
    double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    int count = 0;
    for (std::size_t i = n; i-- > 0 && times_[i] >= times_[n - 1] - kSpeedWindow;) {
        st += times_[i];
        sy += travel_[i];
        stt += times_[i] * times_[i];
        sty += times_[i] * travel_[i];
        ++count;
    }
    const double spread = count * stt - st * st;
    return count >= 2 && spread > 0.0 ? (count * sty - st * sy) / spread : 0.0;
}

bool AutoTuner::stop()
{
    const bool open = valveOpen_;
    if (running_)
        finish(Stopped);
    return open;
}

void AutoTuner::finish(int code)
{
    proposal_ = Proposal{{}, code};
    hasProposal_ = true;
    running_ = valveOpen_ = false;
}

AutoTuner::Proposal AutoTuner::derive(const std::vector<double>& times, const std::vector<double>& travel,
                                      double drive, double fullScale)
{
    Proposal out;
    const std::size_t n = std::min(times.size(), travel.size());
    if (n < 4 || !(drive > 0.0) || !(fullScale > 0.0))
        return out;
    const double moved = travel[n - 1];
    if (moved < -kLeastRange * fullScale) {
        out.code = Polarity;
        return out;
    }
    if (!(moved >= kLeastRange * fullScale))
        return out;
    const double tick = (times[n - 1] - times[0]) / static_cast<double>(n - 1);
    const Fit fit = fitRun(times, travel, n);
    if (!fit.good || !(fit.k > 0.0) || !(tick > 0.0))
        return out;
    const double gain = fit.k / fullScale / drive; // full scales per second at the full valve
    const double lag = fit.lag;
    // Long enough for the loops sought to settle and for an integral's overshoot to
    // pass its peak (it then creeps back at the pace of I / P).
    const double loopTime = lag + tick;
    auto settles = [&](double p, double i) { return stepResponse(p, i, gain, lag, tick, 400.0 * loopTime); };
    // P: the largest within the overshoot of a critically damped loop, by bisection
    // from the continuous loop's critical gain.
    double lo = 0.0, hi = 1.0 / (4.0 * gain * (lag + 0.5 * tick));
    while (settles(hi, 0.0).overshoot <= kLoopOvershoot && hi < 1e9)
        lo = hi, hi *= 2.0;
    for (int k = 0; k < 40 && lo == 0.0; ++k) {
        hi *= 0.5;
        if (settles(hi, 0.0).overshoot <= kLoopOvershoot)
            lo = hi, hi *= 2.0;
    }
    if (!(lo > 0.0))
        return out;
    for (int k = 0; k < 30; ++k) {
        const double mid = 0.5 * (lo + hi);
        (settles(mid, 0.0).overshoot <= kLoopOvershoot ? lo : hi) = mid;
    }
    const double p = lo;
    const double settling = settles(p, 0.0).settling;
    // I: the largest that keeps the overshoot and the settling time in bounds.
    double i = 0.0;
    for (double r = 0.25; r > 1e-4; r *= 0.8) {
        const double candidate = p * r / loopTime;
        const Response with = settles(p, candidate);
        if (with.overshoot <= kIntegralOvershoot && with.settling <= kSettleRatio * settling) {
            i = candidate;
            break;
        }
    }
    out.gains = {static_cast<float>(p), static_cast<float>(i), 0.0f, 0.0f};
    out.code = Done;
    return out;
}
