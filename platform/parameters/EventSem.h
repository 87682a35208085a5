#pragma once
// EventSem: a manual-reset event. `post` sets it and wakes every waiter; it stays set
// until `resetSem`.

#include "platform/winkit/VObject.h"

#include <condition_variable>
#include <mutex>

class EventSem : public VObject
{
    CV_CLASS(EventSem)
public:
    static constexpr long kNoLimit = -1;

    EventSem() = default;
    EventSem(const EventSem&) = delete;
    EventSem& operator=(const EventSem&) = delete;

    void post();
    void resetSem();
    int isPosted() const;

    // Waits until the event is posted or `timeoutMs` ms have passed (-1: no limit);
    // 1 when posted, 0 on time-out.
    int wait(long timeoutMs = kNoLimit);
    // The same, but on the thread of the Qt application it keeps handling that thread's
    // events (timers, posted events, paints) while it waits, as a window-message wait
    // does; on any other thread it is `wait`.
    int winWait(long timeoutMs = kNoLimit);

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    bool set_ = false;
};
