// Analog I/O (Aio).
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"

using krm_call::send;

// Turns each analog call into a request: the arguments are packed in order under the function's
// own name, handed to ControllerAccess through send, and results are copied from the reply into
// the caller's out pointers. The functions keep no state and check no ranges. Arguments and
// results are known only by their position, so the order inside the braces and the index given to
// get must stay as they are.
void AioADReadAllPlusSgc(float* values, int16_t* status)
{
    // The call goes out before values is looked at, so status is still passed along when values is
    // null.
    const ControllerReply reply = send("AioADReadAllPlusSgc", {}, status);
    // On a failed reply the array is left untouched, so the caller keeps its earlier readings and
    // has to look at status to notice.
    if (!values || !reply.ok())
        return;
    // Writes all KRM_AD_VALUE_COUNT elements, so the array must be at least that long. A short
    // reply is padded: with 3 values in it, values[0] to values[2] come from the reply and the
    // rest become 0.0f. Surplus values are ignored.
    for (std::size_t i = 0; i < KRM_AD_VALUE_COUNT; ++i)
        values[i] = i < reply.out.size() ? ControllerCall::toFloat(reply.out[i]) : 0.0f;
}

void AioConnectADChannel(int16_t channel, int16_t* status)
{
    send("AioConnectADChannel", {channel}, status);
}

void AioDisConnectADChannel(int16_t channel, int16_t* status)
{
    send("AioDisConnectADChannel", {channel}, status);
}

void AioEnableADChannel(int16_t channel, int16_t* status)
{
    send("AioEnableADChannel", {channel}, status);
}

void AioEnableADScan(int16_t* status)
{
    send("AioEnableADScan", {}, status);
}

void AioEventConnect(int16_t channel, int16_t type, int16_t eventId, int16_t* status)
{
    send("AioEventConnect", {channel, type, eventId}, status);
}

void AioSetADPolarity(int16_t channel, int16_t polarity, int16_t* status)
{
    send("AioSetADPolarity", {channel, polarity}, status);
}

void AioGetADPolarity(int16_t channel, int16_t* polarity, int16_t* status)
{
    send("AioGetADPolarity", {channel}, status).get(0, polarity);
}

void AioSetADScale(int16_t channel, float fullScale, float offset, int16_t* status)
{
    send("AioSetADScale", {channel, fullScale, offset}, status);
}

void AioGetADScale(int16_t channel, float* fullScale, float* offset, int16_t* status)
{
    // Both numbers come out of one reply, so they belong to the same call; the scale is item 0 and
    // the offset item 1.
    const ControllerReply reply = send("AioGetADScale", {channel}, status);
    reply.get(0, fullScale);
    reply.get(1, offset);
}

void AioSetADLimit(int16_t channel, int16_t upper, float value, int16_t* status)
{
    send("AioSetADLimit", {channel, upper, value}, status);
}

void AioResetADLimits(int16_t* status)
{
    send("AioResetADLimits", {}, status);
}

void AioGetADLimitState(int16_t channel, int16_t* lowerTripped, int16_t* upperTripped, int16_t* status)
{
    // The lower state comes first in the reply, then the upper one, matching the order of the out
    // pointers.
    const ControllerReply reply = send("AioGetADLimitState", {channel}, status);
    reply.get(0, lowerTripped);
    reply.get(1, upperTripped);
}

void AioSetADCal(int16_t channel, float value, int32_t code, int16_t* status)
{
    send("AioSetADCal", {channel, value, code}, status);
}

void AioSetDACal(int16_t channel, float value, int32_t code, int16_t* status)
{
    send("AioSetDACal", {channel, value, code}, status);
}

// The code is narrow text copied up to its terminating zero; a null pointer is sent as an empty
// string.
void AioDefineEquation(int16_t calculation, const char* code, int16_t* status)
{
    send("AioDefineEquation", {calculation, krm_call::bytes(code)}, status);
}

void AioSetCalculationMax(int16_t calculation, float value, int16_t* status)
{
    send("AioSetCalculationMax", {calculation, value}, status);
}

void AioSetCalculationMin(int16_t calculation, float value, int16_t* status)
{
    send("AioSetCalculationMin", {calculation, value}, status);
}

void AioSetConstant(int16_t constant, float value, int16_t* status)
{
    send("AioSetConstant", {constant, value}, status);
}

void AioGetConstant(int16_t constant, float* value, int16_t* status)
{
    send("AioGetConstant", {constant}, status).get(0, value);
}

void AioGetProcessRate(int32_t* rate, int16_t* status)
{
    send("AioGetProcessRate", {}, status).get(0, rate);
}

void AioGetMaxProcessRate(int32_t* rate, int16_t* status)
{
    send("AioGetMaxProcessRate", {}, status).get(0, rate);
}

void AioSetBusOut(int16_t bus, int16_t on, int16_t* status)
{
    send("AioSetBusOut", {bus, on}, status);
}

void AioSetCtrlReg(int16_t board, int16_t reg, int16_t value, int16_t* status)
{
    send("AioSetCtrlReg", {board, reg, value}, status);
}

void AioSetExternalInputState(int16_t channel, int16_t state, int16_t* status)
{
    send("AioSetExternalInputState", {channel, state}, status);
}
