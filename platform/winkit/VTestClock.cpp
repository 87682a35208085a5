#include "platform/winkit/VTestClock.h"

#include "platform/winkit/VTimer.h"

#include <algorithm>

namespace {
VTestClock* currentClock = nullptr;
}

VTestClock::VTestClock()
{
    currentClock = this;
}

VTestClock::~VTestClock()
{
    while (!waiting_.empty())
        waiting_.back()->stop();
    if (currentClock == this)
        currentClock = nullptr;
}

VTestClock* VTestClock::current()
{
    return currentClock;
}

void VTestClock::handToRealTime()
{
    if (currentClock == this)
        currentClock = nullptr;
    std::vector<VTimer*> waiting;
    waiting.swap(waiting_);
    for (VTimer* timer : waiting) {
        timer->running_ = false;
        timer->onTestClock_ = false;
        timer->start(timer->period_);
    }
}

std::int64_t VTestClock::now() const
{
    return now_;
}

int VTestClock::pending() const
{
    return static_cast<int>(waiting_.size());
}

void VTestClock::add(VTimer* timer)
{
    // A zero period counts as one millisecond here, so a client that restarts its
    // timer at once cannot keep one advance from ending.
    timer->due_ = now_ + std::max(1, timer->period_);
    timer->sequence_ = ++sequence_;
    waiting_.push_back(timer);
}

void VTestClock::remove(VTimer* timer)
{
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), timer), waiting_.end());
}

void VTestClock::advance(int milliseconds)
{
    std::int64_t target = now_ + std::max(0, milliseconds);
    for (;;) {
        auto next = std::min_element(waiting_.begin(), waiting_.end(), [](const VTimer* a, const VTimer* b) {
            return a->due_ != b->due_ ? a->due_ < b->due_ : a->sequence_ < b->sequence_;
        });
        if (next == waiting_.end() || (*next)->due_ > target)
            break;
        VTimer* timer = *next;
        moveTo(timer->due_);
        timer->fire();
    }
    // A client that waited on the clock while it fired has moved it further already.
    moveTo(target);
}

void VTestClock::moveTo(std::int64_t time)
{
    if (time <= now_)
        return;
    const std::int64_t moved = time - now_;
    now_ = time;
    if (follower_)
        follower_(moved);
}
