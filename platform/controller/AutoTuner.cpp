#include "platform/controller/AutoTuner.h"

#include <algorithm>
#include <cmath>

void AutoTuner::start(double now, double level1, double level2, double fullScale, bool canRun)
{
    running_ = true;
    valveOpen_ = false;
    hasProposal_ = false;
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
    if (moved < wanted_ && now - opened_ < kMaxRun)
        return Step::Nothing;
    proposal_ = derive(times_, travel_, kDrive, fullScale_);
    hasProposal_ = true;
    running_ = valveOpen_ = false;
    return Step::ReleaseValve;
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
    // The late part of the run is the ramp: a straight line through it.
    const double end = times[n - 1];
    double st = 0.0, sy = 0.0, stt = 0.0, sty = 0.0;
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (times[i] < 0.4 * end)
            continue;
        st += times[i];
        sy += travel[i];
        stt += times[i] * times[i];
        sty += times[i] * travel[i];
        ++count;
    }
    const double spread = count * stt - st * st;
    if (count < 3 || !(spread > 0.0))
        return out;
    const double slope = (count * sty - st * sy) / spread;
    if (!(slope > 0.0))
        return out;
    // Where the line meets zero travel: the lag of valve and controller.
    const double lag = std::max(st / count - sy / count / slope, 1.0e-4);
    const double velocityGain = slope / fullScale / drive; // full scales per second at full valve
    // Critically damped: P K lag = 1/4; the integral's time 32 times the loop's.
    const double p = 1.0 / (4.0 * velocityGain * lag);
    const double integralTime = 128.0 * lag;
    out.gains = {static_cast<float>(p), static_cast<float>(p / integralTime), 0.0f, 0.0f};
    out.code = Done;
    return out;
}
