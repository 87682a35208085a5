#pragma once
// VTestClock: lets timer-driven code be tested without waiting. While an instance
// exists, every VTimer started runs on this clock, which stands still until it is
// advanced; advancing fires the timers that fall due, in the order they fall due
// (timers started by a client during the advance included). One clock at a time.

#include <cstdint>
#include <functional>
#include <vector>

class VTimer;

class VTestClock
{
public:
    VTestClock();
    // Timers still waiting on the clock are stopped.
    ~VTestClock();
    VTestClock(const VTestClock&) = delete;
    VTestClock& operator=(const VTestClock&) = delete;

    // Moves the clock on by `milliseconds`, firing every timer due by then.
    void advance(int milliseconds);
    // `moved` is told each time the clock moves on, by how many milliseconds, before
    // the timers due then fire: what else a test keeps in step with the clock (the
    // simulated stand's time) follows it.
    void follow(std::function<void(std::int64_t milliseconds)> moved) { follower_ = std::move(moved); }
    // Milliseconds advanced since the clock was made.
    std::int64_t now() const;
    // Number of timers waiting on the clock.
    int pending() const;
    // Ends the clock's use and starts every timer still waiting on it again on real
    // time with its period, so that a poll begun while the clock stood keeps going
    // afterwards. Timers started later run on real time.
    void handToRealTime();

    // The clock in use, none when timers run on real time.
    static VTestClock* current();

private:
    friend class VTimer;
    void add(VTimer* timer);
    void remove(VTimer* timer);
    void moveTo(std::int64_t time);

    std::int64_t now_ = 0;
    std::uint64_t sequence_ = 0;
    std::vector<VTimer*> waiting_;
    std::function<void(std::int64_t)> follower_;
};
