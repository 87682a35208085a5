/*
 * Keeps a flag under a mutex and lets threads sleep on a condition variable until it is set. On
 * the Qt application's thread, winWait alternates event handling with short waits.
 */
#include "platform/parameters/EventSem.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

CV_REGISTER(EventSem, VObject)

void EventSem::post()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    // Notified after the lock is released, so a woken thread need not block on the mutex at once.
    posted_.notify_all();
}

void EventSem::resetSem()
{
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

int EventSem::isPosted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return set_ ? 1 : 0;
}

int EventSem::wait(long timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs < 0) {
        // Testing the flag covers spurious wake-ups and an event posted before the wait began.
        posted_.wait(lock, [this] { return set_; });
        return 1;
    }
    return posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; }) ? 1 : 0;
}

int EventSem::winWait(long timeoutMs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return wait(timeoutMs);
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        long slice = 5;
        if (timeoutMs >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return isPosted();
            // With 3 ms left the slice shrinks from 5 to 3, keeping the wait within the deadline.
            slice = left < slice ? static_cast<long>(left) : slice;
        }
        if (wait(slice))
            return 1;
    }
}
