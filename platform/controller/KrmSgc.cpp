// Segment generators and control (Sgc).
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"

using krm_call::send;

// The channel and kind are sent, and the handle comes back as the first value of the reply. That
// handle is what later Sgc calls such as SgcGetMode and SgcClose send along.
void SgcAllocate(int16_t* handle, int16_t channel, int16_t kind, int16_t* status)
{
    send("SgcAllocate", {channel, kind}, status).get(0, handle);
}

// No status is passed, so a failure is not reported to the caller through this signature.
void SgcGetNumCtrlModes(int16_t* count)
{
    send("SgcGetNumCtrlModes", {}, nullptr).get(0, count);
}

void SgcGetChanInUse(int16_t channel, int16_t* adChannel, int16_t* status)
{
    send("SgcGetChanInUse", {channel}, status).get(0, adChannel);
}

void SgcGetMode(int16_t handle, int16_t* mode, int16_t* status)
{
    send("SgcGetMode", {handle}, status).get(0, mode);
}

void SgcClose(int16_t handle, int16_t* status)
{
    send("SgcClose", {handle}, status);
}

// Both event ids follow the handle in a fixed order; being of one type, they could be swapped
// without the compiler noticing.
void SgcFeedbackIntlkEvents(int16_t handle, int16_t feedbackId, int16_t nextModeId, int16_t* status)
{
    send("SgcFeedbackIntlkEvents", {handle, feedbackId, nextModeId}, status);
}

void SgcSetErrLimitEvents(int16_t handle, int16_t minimumId, int16_t maximumId, int16_t* status)
{
    send("SgcSetErrLimitEvents", {handle, minimumId, maximumId}, status);
}

void SgcGainConnectEvents(int16_t handle, int16_t mode, int16_t eventId, int16_t* status)
{
    send("SgcGainConnectEvents", {handle, mode, eventId}, status);
}

void SgcResetAction(int16_t handle, int16_t* status)
{
    send("SgcResetAction", {handle}, status);
}

void SgcResetErrCheck(int16_t handle, int16_t* status)
{
    send("SgcResetErrCheck", {handle}, status);
}
