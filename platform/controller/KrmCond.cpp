// Conditioner cards and valve drivers (Cond, Val).
#include "platform/controller/KrmCall.h"
#include "platform/controller/krm.h"

using krm_call::send;

// Forwards conditioner settings to the controller, one call per function, with the results of the
// few queries taken from item 0 of the reply. CondAllocate turns a slot into a handle, and the
// other Cond functions take that handle as their first argument, so it has to come before them.
// ValGetType stands apart and is addressed by slot. No handle is remembered or checked here; the
// caller keeps it.
void CondAllocate(int16_t* handle, int16_t slot, int16_t* status)
{
    // Only the slot is sent; the handle is purely a result, so what the caller's variable held
    // before does not matter.
    send("CondAllocate", {slot}, status).get(0, handle);
}

// The handle arrives by value, so the caller's variable still holds the old number afterwards and
// the caller must stop using it.
void CondClose(int16_t handle, int16_t* status)
{
    send("CondClose", {handle}, status);
}

void CondGetType(int16_t handle, int16_t* type, int16_t* status)
{
    send("CondGetType", {handle}, status).get(0, type);
}

// Takes the slot itself, so it can be asked without a handle from CondAllocate.
void ValGetType(int16_t slot, int16_t* type, int16_t* status)
{
    send("ValGetType", {slot}, status).get(0, type);
}

void CondDefType(int16_t handle, int16_t type, int16_t* status)
{
    send("CondDefType", {handle, type}, status);
}

void CondResetConditioner(int16_t handle, int16_t* status)
{
    send("CondResetConditioner", {handle}, status);
}

void CondAddRange(int16_t handle, int16_t* status)
{
    send("CondAddRange", {handle}, status);
}

void CondSetRange(int16_t handle, int16_t range, int16_t* status)
{
    send("CondSetRange", {handle, range}, status);
}

void CondSetIntlk(int16_t handle, int16_t interlock, int16_t* status)
{
    send("CondSetIntlk", {handle, interlock}, status);
}

// The full scale goes before the offset; both are floats, so swapping them would compile without a
// complaint.
void CondSetADRangeScale(int16_t handle, float fullScale, float offset, int16_t* status)
{
    send("CondSetADRangeScale", {handle, fullScale, offset}, status);
}

void CondSetADPolarity(int16_t handle, int16_t polarity, int16_t* status)
{
    send("CondSetADPolarity", {handle, polarity}, status);
}

void CondSetSummingGain(int16_t handle, int16_t gain, int16_t* status)
{
    send("CondSetSummingGain", {handle, gain}, status);
}

void CondSetCoarseGain(int16_t handle, int16_t gain, int16_t* status)
{
    send("CondSetCoarseGain", {handle, gain}, status);
}

// The fine gain is a float, while the coarse and summing gains are int16_t; a fraction passed to
// those would be cut off before the call is sent.
void CondSetFineGain(int16_t handle, float gain, int16_t* status)
{
    send("CondSetFineGain", {handle, gain}, status);
}

void CondSetDeltaK(int16_t handle, float deltaK, int16_t* status)
{
    send("CondSetDeltaK", {handle, deltaK}, status);
}

void CondSetExcitation(int16_t handle, float excitation, int16_t* status)
{
    send("CondSetExcitation", {handle, excitation}, status);
}

void CondSetXducerPolarity(int16_t handle, int16_t polarity, int16_t* status)
{
    send("CondSetXducerPolarity", {handle, polarity}, status);
}

void CondSetFilter(int16_t handle, int16_t filter, int16_t* status)
{
    send("CondSetFilter", {handle, filter}, status);
}

void CondSetACCalFactor(int16_t handle, float factor, int16_t* status)
{
    send("CondSetACCalFactor", {handle, factor}, status);
}

void CondSetACPhase(int16_t handle, float phase, int16_t* status)
{
    send("CondSetACPhase", {handle, phase}, status);
}

void CondSetACInput(int16_t handle, int16_t input, int16_t* status)
{
    send("CondSetACInput", {handle, input}, status);
}

void CondSetDCPreampGain(int16_t handle, int16_t gain, int16_t* status)
{
    send("CondSetDCPreampGain", {handle, gain}, status);
}

void CondSetDCShuntCal(int16_t handle, int16_t shunt, int16_t* status)
{
    send("CondSetDCShuntCal", {handle, shunt}, status);
}

// The bus goes before the signal. Both are int16_t, so the compiler would not notice an exchange.
void CondSetReadout(int16_t handle, int16_t bus, int16_t signal, int16_t* status)
{
    send("CondSetReadout", {handle, bus, signal}, status);
}
