#pragma once
// VTimer: a one-shot timer on the GUI thread. Each start fires the client once,
// after the period, from the message loop; a client that polls starts the timer
// again. Stopping and destroying the timer are safe at any time, also from inside
// its own client, and a timer that is stopped or destroyed never fires.
//
// While a VTestClock exists, timers started on it run on the test clock's time
// instead of the real one and fire only when the clock is advanced.

#include "platform/winkit/VObject.h"

#include <cstdint>
#include <functional>

class VTimer : public VObject
{
    CV_CLASS(VTimer)
public:
    using Client = std::function<void()>;

    VTimer() = default;
    explicit VTimer(Client client) : client_(std::move(client)) {}
    ~VTimer() override;
    VTimer(const VTimer&) = delete;
    VTimer& operator=(const VTimer&) = delete;

    // The operation the timer calls; an empty client clears it.
    void setClient(Client client) { client_ = std::move(client); }
    template <class T, class R> void setClient(T* object, R (T::*operation)())
    {
        client_ = [object, operation] { (object->*operation)(); };
    }

    // Starts (or restarts) the timer: the client is called once, `milliseconds`
    // from now (at least 0).
    void start(int milliseconds);
    void stop();
    bool isRunning() const { return running_; }
    int period() const { return period_; }

private:
    friend class VTimerHub;
    friend class VTestClock;
    void fire();

    Client client_;
    int period_ = 0;
    bool running_ = false;
    bool onTestClock_ = false;
    int qtTimerId_ = 0;
    std::int64_t due_ = 0;      // test clock: when it fires
    std::uint64_t sequence_ = 0; // test clock: starts in order, for timers due together
};
