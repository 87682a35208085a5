#include "platform/controller/AutoTuner.h"

#include "platform/controller/TunerModel.h"

#include <algorithm>
#include <cmath>


void AutoTuner::start(double now, double level1, double level2, double fullScale, bool canRun, double capacity,
                      double supply)
{
    supply_ = supply > 0.0 && supply <= 1.0 ? supply : 1.0;
    capacity_ = capacity > 0.0 ? capacity : 0.0;
    slowSince_ = -1.0;
    running_ = true;
    valveOpen_ = false;
    hasProposal_ = false;
    quietSeen_ = false;
    quietSum_ = 0.0;
    quietCount_ = 0;
    fastest_ = 0.0;
    start_ = now;
    low_ = std::min(level1, level2);
    high_ = std::max(level1, level2);
    fullScale_ = fullScale > 0.0 ? fullScale : 1.0;
    times_.clear();
    travel_.clear();
    loads_.clear();
    if (!canRun)
        finish(CannotStart);
    else if (!(high_ - low_ >= kLeastRange * fullScale_))
        finish(RangeTooSmall);
}

AutoTuner::Step AutoTuner::tick(double now, double feedback, double load)
{
    if (!running_)
        return Step::Nothing;
    if (!valveOpen_) {
        // Holding still: the feedback's spread is its noise.
        quietLow_ = quietSeen_ ? std::min(quietLow_, feedback) : feedback;
        quietHigh_ = quietSeen_ ? std::max(quietHigh_, feedback) : feedback;
        quietSeen_ = true;
        quietSum_ += feedback;
        ++quietCount_;
        if (now - start_ < kSettle)
            return Step::Nothing;
        // Toward the end level farther away, half the way there.
        const double up = high_ - feedback, down = feedback - low_;
        const double direction = up >= down ? 1.0 : -1.0;
        origin_ = feedback;
        wanted_ = 0.5 * std::max(up, down);
        drive_ = direction * kDrive;
        opened_ = now;
        load0_ = load;
        valveOpen_ = true;
        return Step::OpenValve;
    }
    const double moved = (feedback - origin_) * (drive_ > 0.0 ? 1.0 : -1.0);
    times_.push_back(now - opened_);
    travel_.push_back(moved);
    loads_.push_back(load);
    const double noise = quietHigh_ - quietLow_;
    bool done = moved >= wanted_ || now - opened_ >= kMaxRun;
    // Against the valve: no need to go on.
    done = done || moved <= -std::max(kLeastRange * fullScale_, 4.0 * noise);
    // A stall: the load has risen toward what the supply pushes. Where the load is not
    // watched, the speed, once clear of the noise, stays well below the fastest (a
    // ringing only dips below it); where it is, a slowing alone is no stall (a heavy
    // mass ringing slowly dips below it for longer) and the run goes on.
    const double speed = recentSpeed();
    fastest_ = std::max(fastest_, speed);
    const bool slow = fastest_ * kSpeedWindow > 4.0 * noise && fastest_ > 0.0 && speed < kStall * fastest_;
    slowSince_ = slow ? (slowSince_ < 0.0 ? now : slowSince_) : -1.0;
    const bool stalling = capacity_ <= 0.0 && slow && now - slowSince_ >= kStallHold - 1e-9;
    const bool loaded = capacity_ > 0.0 && std::abs(load - load0_) >= kLoadGuard * capacity_;
    const bool stalled = stalling || loaded;
    if (!done && !stalled)
        return Step::Nothing;
    // Where the run was stopped short (an end stop, a specimen taking up the load, a
    // stall), what the record holds after the actuator was held is no part of the
    // plant the loop works on: the record ends where the travel first came within a
    // little of where it stopped.
    if (stalled && !done)
        cutAtHold(std::max(4.0 * noise, kHeldBand * travel_.back()));
    // A load that rose with the travel is a stiff specimen or an end stop, not a stall:
    // the run is tuned on the travel it made where that stands well out of the noise
    // and is at least kHeldLeast of the full scale (with or without noise).
    const double least = loaded && !done
                             ? std::min(std::max(kHeldTravel * noise, kHeldLeast * fullScale_), kLeastRange * fullScale_)
                             : -1.0;
    TunerModel::Conditions run;
    if (capacity_ > 0.0)
        run = {loads_, capacity_, supply_};
    // The noise's rms from its spread (uniform).
    proposal_ = derive(times_, travel_, kDrive, fullScale_, noise / (2.0 * std::sqrt(3.0)), run, least);
    if (stalled && proposal_.code == NoResponse)
        proposal_.code = Stalled;
    hasProposal_ = true;
    running_ = valveOpen_ = false;
    return Step::ReleaseValve;
}

void AutoTuner::cutAtHold(double band)
{
    const std::size_t n = travel_.size();
    std::size_t keep = n;
    while (keep > 1 && travel_[keep - 2] >= travel_.back() - band)
        --keep;
    times_.resize(keep);
    travel_.resize(keep);
    loads_.resize(keep);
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
                                      double drive, double fullScale, double noise,
                                      const TunerModel::Conditions& run, double leastTravel)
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
    if (!(moved >= (leastTravel > 0.0 ? leastTravel : kLeastRange * fullScale)))
        return out;
    const TunerModel model = TunerModel::identify(times, travel, drive, fullScale, noise, run);
    if (!model.good)
        return out;
    const double gain = model.gain, lag = model.lag, tick = model.tick;
    // Long enough for the loops sought to settle and for an integral's overshoot to
    // pass its peak (it then creeps back at the pace of I / P).
    const double loopTime = lag + tick;
    auto settles = [&](double p, double i) {
        return model.step(p, i, std::clamp(40.0 / (gain * p), 400.0 * loopTime, 10.0 * kLongestSettle));
    };
    // The margin on the model, and on every ringing its record's noise may hide.
    auto safe = [&](double p, double i) {
        return model.gainMargin(p, i) >= kGainMargin && model.stableWithHidden(p, i, kGainMargin);
    };
    // P leaves the integral some room within the margin.
    auto fits = [&](double p) {
        return model.gainMargin(p, 0.0) >= kIntegralRoom * kGainMargin &&
               model.stableWithHidden(p, 0.0, kIntegralRoom * kGainMargin) &&
               settles(p, 0.0).overshoot <= kLoopOvershoot;
    };
    // P: the largest within the overshoot of a critically damped loop and the margin,
    // by bisection from the continuous loop's critical gain.
    double lo = 0.0, hi = 1.0 / (4.0 * gain * (lag + 0.5 * tick));
    while (fits(hi) && hi < 1e9)
        lo = hi, hi *= 2.0;
    for (int k = 0; k < 40 && lo == 0.0; ++k) {
        hi *= 0.5;
        if (fits(hi))
            lo = hi, hi *= 2.0;
    }
    if (!(lo > 0.0)) {
        out.code = NoSafeGains;
        return out;
    }
    for (int k = 0; k < 30; ++k) {
        const double mid = 0.5 * (lo + hi);
        (fits(mid) ? lo : hi) = mid;
    }
    const double p = lo;
    const TunerModel::Response alone = settles(p, 0.0);
    if (!alone.settled || alone.settling > kLongestSettle) {
        out.code = NoSafeGains;
        return out;
    }
    // I: the largest that keeps the overshoot, the settling time and the margin in bounds.
    double i = 0.0;
    for (double r = 0.25; r > 1e-6; r *= 0.8) {
        const double candidate = p * r / loopTime;
        const TunerModel::Response with = settles(p, candidate);
        if (with.overshoot <= kIntegralOvershoot && with.settling <= kSettleRatio * alone.settling &&
            safe(p, candidate)) {
            i = candidate;
            break;
        }
    }
    out.gains = {static_cast<float>(p), static_cast<float>(i), 0.0f, 0.0f};
    out.code = Done;
    return out;
}
