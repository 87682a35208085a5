/*
 * Ties each handle family to its library close function, which the ControllerHandle template
 * reaches through Family::close.
 */
#include "platform/controller/ControllerHandle.h"

#include "platform/controller/krm.h"

namespace krm_handle {

void CondFamily::close(int16_t handle, int16_t* status)
{
    CondClose(handle, status);
}

void SgcFamily::close(int16_t handle, int16_t* status)
{
    SgcClose(handle, status);
}

void BufferFamily::close(int16_t handle, int16_t* status)
{
    BufClose(handle, status);
}

void DrpFamily::close(int16_t handle, int16_t* status)
{
    DrpClose(handle, status);
}

void CalFamily::close(int16_t handle, int16_t*)
{
    // CalFree takes no status word; ControllerHandle::close() has already set the caller's to 0.
    CalFree(handle);
}

void PaneFamily::close(int16_t handle, int16_t* status)
{
    PaneDestroy(handle, status);
}

} // namespace krm_handle
