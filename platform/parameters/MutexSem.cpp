/*
 * Wraps a recursive timed mutex and counts open requests, so destroying one still held can be
 * noticed.
 */
#include "platform/parameters/MutexSem.h"

#include <chrono>

CV_REGISTER(MutexSem, VObject)

namespace {
std::atomic<long> heldAtDestruction{0};
}

MutexSem::~MutexSem()
{
    if (requests_.load() > 0)
        heldAtDestruction.fetch_add(1);
}

long MutexSem::destroyedWhileHeld()
{
    return heldAtDestruction.load();
}

int MutexSem::request(long timeoutMs)
{
    bool held = true;
    if (timeoutMs < 0)
        mutex_.lock();
    else if (timeoutMs == 0)
        held = mutex_.try_lock();
    else
        held = mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs));
    if (held)
        requests_.fetch_add(1);
    return held ? 1 : 0;
}

void MutexSem::release()
{
    // Counted down while still held: after the unlock another thread may take and destroy the
    // mutex.
    requests_.fetch_sub(1);
    mutex_.unlock();
}
