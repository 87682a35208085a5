/*
 * Both closers pass the status of the close through refusalOf(), which turns KRM_BAD_HANDLE into
 * 0; the status of the DrpStop() before it is dropped.
 */
#include "displays/ReductionRelease.h"

#include "platform/controller/krm.h"

namespace ReductionRelease {

namespace {
int16_t refusalOf(int16_t closed)
{
    return closed == KRM_BAD_HANDLE ? 0 : closed;
}
} // namespace

int16_t closeReduction(int16_t handle)
{
    int16_t stopped = 0, closed = 0;
    DrpStop(handle, &stopped);
    DrpClose(handle, &closed);
    return refusalOf(closed);
}

int16_t closeBuffer(int16_t buffer)
{
    int16_t closed = 0;
    BufClose(buffer, &closed);
    return refusalOf(closed);
}

} // namespace ReductionRelease
