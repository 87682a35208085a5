#include "displays/ReductionRelease.h"

#include "core/objects/RefusedCloses.h"
#include "platform/controller/krm.h"

namespace ReductionRelease {

namespace {
int16_t refusalOf(int16_t closed)
{
    return closed == KRM_BAD_HANDLE ? 0 : closed;
}

// A reduction is closed before the buffer it fills.
constexpr int kReductionOrder = 1;
constexpr int kBufferOrder = 2;

int16_t stopAndClose(int16_t handle)
{
    int16_t stopped = 0, closed = 0;
    DrpStop(handle, &stopped);
    DrpClose(handle, &closed);
    return refusalOf(closed);
}

int16_t closeOnly(int16_t buffer)
{
    int16_t closed = 0;
    BufClose(buffer, &closed);
    return refusalOf(closed);
}
} // namespace

int16_t closeReduction(int16_t handle)
{
    RefusedCloses::retry();
    const int16_t refused = stopAndClose(handle);
    if (refused)
        RefusedCloses::add(kReductionOrder, handle, stopAndClose);
    return refused;
}

int16_t closeBuffer(int16_t buffer)
{
    RefusedCloses::retry();
    const int16_t refused = closeOnly(buffer);
    if (refused)
        RefusedCloses::add(kBufferOrder, buffer, closeOnly);
    return refused;
}

} // namespace ReductionRelease
