// Hydraulics, pod, interlocks, rates and the other cards (Hio, Pod, Ilk, Rtc, Acp, Xcc, Hsd, Ext).
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"

using krm_call::send;

// Forwards calls for hydraulics, the pod, interlocks, rates and further cards to the controller,
// one call per function. Queries read item 0 of the reply, either into an out pointer or, for
// XccInitialize and ExtIsLoadWasher, into the return value. No state is kept and no order between
// the calls is enforced here.
void PodGetHsm(int16_t pod, int16_t* manifold, int16_t* status)
{
    send("PodGetHsm", {pod}, status).get(0, manifold);
}

void RtcGetRate(int32_t* rate, int16_t* status)
{
    send("RtcGetRate", {}, status).get(0, rate);
}

void AcpGetType(int16_t slot, int16_t* type, int16_t* status)
{
    send("AcpGetType", {slot}, status).get(0, type);
}

// Passes null for status, so the returned number, narrowed to int16_t, is all that the caller
// gets.
int16_t XccInitialize()
{
    return static_cast<int16_t>(send("XccInitialize", {}, nullptr).intAt(0, 0));
}

// Gives its answer as the return value and reports on the call separately through status, so the
// two should be read together.
int16_t ExtIsLoadWasher(int16_t input, int16_t* status)
{
    return static_cast<int16_t>(send("ExtIsLoadWasher", {input}, status).intAt(0, 0));
}

void HioConnectEvent(int16_t source, int16_t eventId, int16_t* status)
{
    send("HioConnectEvent", {source, eventId}, status);
}

void HioHydOff(int16_t* status)
{
    send("HioHydOff", {}, status);
}

void HioSetHpsConfig(int16_t pumpType, int16_t* status)
{
    send("HioSetHpsConfig", {pumpType}, status);
}

void HioSetHsmConfig(int16_t manifold, int16_t type, int16_t master, int16_t* status)
{
    send("HioSetHsmConfig", {manifold, type, master}, status);
}

// Levels and rates alternate, low pair before high pair, and the off rate comes last without a
// level. The levels are floats and the rates int16_t.
void HioPropValve(float lowLevel, int16_t lowRate, float highLevel, int16_t highRate, int16_t offRate, int16_t* status)
{
    send("HioPropValve", {lowLevel, lowRate, highLevel, highRate, offRate}, status);
}

void PodConnectKeyEvent(int16_t key, int16_t eventId, int16_t* status)
{
    send("PodConnectKeyEvent", {key, eventId}, status);
}

void PodEvents(int16_t on, int16_t* status)
{
    send("PodEvents", {on}, status);
}

void IlkResetSoftFail(int16_t* status)
{
    send("IlkResetSoftFail", {}, status);
}

void RtcSetRate(int32_t rate, int16_t* status)
{
    send("RtcSetRate", {rate}, status);
}

void AcpGainDac(int16_t slot, int16_t channelIndex, float gain, int16_t* status)
{
    send("AcpGainDac", {slot, channelIndex, gain}, status);
}

void AcpPhase(int16_t slot, int16_t channelIndex, int16_t phase, int16_t* status)
{
    send("AcpPhase", {slot, channelIndex, phase}, status);
}

void HsdSetExternalInputState(int16_t channel, int16_t state, int16_t* status)
{
    send("HsdSetExternalInputState", {channel, state}, status);
}
