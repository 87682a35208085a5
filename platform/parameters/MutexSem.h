#pragma once
// MutexSem: a recursive mutex. The thread that holds it may request it again; each
// request is matched by one release (the object lists rely on this).

#include "platform/winkit/VObject.h"

#include <atomic>
#include <mutex>

class MutexSem : public VObject
{
    CV_CLASS(MutexSem)
public:
    static constexpr long kNoLimit = -1;

    MutexSem() = default;
    // A mutex must be free when it goes; one that is not is counted (see below).
    ~MutexSem() override;
    MutexSem(const MutexSem&) = delete;
    MutexSem& operator=(const MutexSem&) = delete;

    // Waits at most `timeoutMs` milliseconds (-1: without limit, 0: only tries);
    // 1 when the mutex is now held by this thread, 0 on time-out.
    int request(long timeoutMs = kNoLimit);
    // Releases one request of this thread.
    void release();

    // How many mutexes of the process were destroyed while a request was still held
    // (a fault of their owner; for tests and diagnostics).
    static long destroyedWhileHeld();

private:
    std::recursive_timed_mutex mutex_;
    std::atomic<long> requests_{0}; // requests not yet released
};
