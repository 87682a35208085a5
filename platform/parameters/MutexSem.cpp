#include "platform/parameters/MutexSem.h"

#include <chrono>

CV_REGISTER(MutexSem, VObject)

int MutexSem::request(long timeoutMs)
{
    if (timeoutMs < 0) {
        mutex_.lock();
        return 1;
    }
    if (timeoutMs == 0)
        return mutex_.try_lock() ? 1 : 0;
    return mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs)) ? 1 : 0;
}

void MutexSem::release()
{
    mutex_.unlock();
}
