#include "tests/workflow/StandRecorder.h"

#include "tests/workflow/OperatorSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

StandRecorder::StandRecorder(OperatorSession& session, int plantChannel, std::vector<int> watchedChannels)
    : session_(session), stand_(session.stand()), plantChannel_(plantChannel), watched_(std::move(watchedChannels))
{
    stand_.useSteppedTime(true);
    raised_ = stand_.raisedEvents();
    clock_.follow([this](std::int64_t ms) { move(ms); });
    // The program's polls, begun on real time, go on on this clock.
    session.restartPolls();
    record();
}

StandRecorder::~StandRecorder()
{
    clock_.follow({});
    clock_.handToRealTime();
    stand_.useSteppedTime(false);
}

void StandRecorder::advance(int milliseconds)
{
    clock_.advance(milliseconds);
    session_.settle();
}

void StandRecorder::run(double seconds)
{
    const long steps = std::lround(seconds * 1000.0);
    for (long i = 0; i < steps; ++i) {
        clock_.advance(1);
        if (stand_.raisedEvents() != raised_) {
            raised_ = stand_.raisedEvents();
            awaitEvents();
        }
    }
}

double StandRecorder::now() const
{
    return stand_.time();
}

const StandRecorder::Tick& StandRecorder::at(double t) const
{
    auto it = std::upper_bound(ticks_.begin(), ticks_.end(), t + 1e-9,
                               [](double v, const Tick& k) { return v < k.time; });
    return it == ticks_.begin() ? ticks_.front() : *(it - 1);
}

const StandRecorder::Tick& StandRecorder::from(double t) const
{
    auto it = std::lower_bound(ticks_.begin(), ticks_.end(), t - 1e-9,
                               [](const Tick& k, double v) { return k.time < v; });
    return it == ticks_.end() ? ticks_.back() : *it;
}

float StandRecorder::reading(const Tick& tick, int adChannel) const
{
    const auto it = std::find(watched_.begin(), watched_.end(), adChannel);
    if (it == watched_.end()) {
        ADD_FAILURE() << "A/D channel " << adChannel << " is not recorded";
        return NAN;
    }
    return tick.readings[static_cast<std::size_t>(it - watched_.begin())];
}

std::pair<float, float> StandRecorder::extremes(int adChannel, double from, double to) const
{
    float high = -INFINITY, low = INFINITY;
    for (const Tick& k : ticks_)
        if (k.time >= from - 1e-9 && k.time <= to + 1e-9) {
            high = std::max(high, reading(k, adChannel));
            low = std::min(low, reading(k, adChannel));
        }
    return {high, low};
}

void StandRecorder::move(std::int64_t milliseconds)
{
    // The stand's ticks one by one, each recorded.
    stand_.stepTicks(static_cast<double>(milliseconds) / 1000.0, [this] { record(); });
}

void StandRecorder::record()
{
    Tick tick{now(), stand_.plant(plantChannel_), {}};
    for (int channel : watched_)
        tick.readings.push_back(stand_.reading(channel));
    ticks_.push_back(std::move(tick));
}

// The controller raised events (the scope's buffer and end, a trip, the hydraulics):
// the program's event thread takes them and the GUI thread hands them to the windows
// (the scope reads its buffer), all before the stand moves on, however long that
// takes on a loaded machine.
void StandRecorder::awaitEvents()
{
    session_.awaitEvents();
    // The marker queued behind the events is none to wait for; events the program's
    // handling raised meanwhile are.
    raised_ = std::min(raised_ + 1, stand_.raisedEvents());
}
