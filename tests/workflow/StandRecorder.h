#pragma once
// StandRecorder: the stand and the program's timers moved together on a test clock,
// every controller tick of the stand recorded, so that what a window shows can be
// compared with what the stand gave at the tick the program read it. While it lives
// the stand's time is stepped and the program's polls run on its clock; the calls the
// program makes are noted with the stand's time (StandProbe::lastCallTime tells when
// a poll read).

#include "platform/winkit/VTestClock.h"
#include "tests/support/StandProbe.h"

#include <vector>

class OperatorSession;

class StandRecorder
{
public:
    // One tick: its time, the plant of the recorded channel, and the watched A/D
    // channels' readings in the order they were named.
    struct Tick
    {
        double time = 0.0;
        StandProbe::Plant plant;
        std::vector<float> readings;
    };

    StandRecorder(OperatorSession& session, int plantChannel, std::vector<int> watchedChannels = {});
    ~StandRecorder();
    StandRecorder(const StandRecorder&) = delete;
    StandRecorder& operator=(const StandRecorder&) = delete;

    VTestClock& clock() { return clock_; }

    // Moves the stand and the timers on by `milliseconds` in one advance of the clock
    // (the timers fire as they fall due, the stand ticks in between).
    void advance(int milliseconds);
    // Runs `seconds` 1 ms at a time; whenever the controller raised events, the
    // program's event thread hands them to the windows before the stand moves on
    // (however long a loaded machine takes).
    void run(double seconds);

    double now() const;
    const std::vector<Tick>& ticks() const { return ticks_; }
    // The recorded tick at stand time t (the last one not after it), and the first at
    // or after it.
    const Tick& at(double t) const;
    const Tick& from(double t) const;
    // The watched channel's reading at a tick.
    float reading(const Tick& tick, int adChannel) const;
    // The watched channel's highest and lowest reading over the ticks in [from, to].
    std::pair<float, float> extremes(int adChannel, double from, double to) const;

private:
    void move(std::int64_t milliseconds);
    void record();
    void awaitEvents();

    OperatorSession& session_;
    StandProbe& stand_;
    int plantChannel_;
    std::vector<int> watched_;
    std::size_t raised_ = 0;
    VTestClock clock_;
    std::vector<Tick> ticks_;
};
