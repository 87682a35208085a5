/*
 * Reads the values of a reply by index and converts them to the type asked for. A failed reply or
 * an index past the end gives the fallback or leaves the target alone.
 */
#include "platform/controller/ControllerReply.h"

void ControllerReply::get(std::size_t i, int16_t* target) const
{
    // Narrowed to 16 bits after the conversion, so 65535 is stored as -1.
    if (target && ok() && i < out.size())
        *target = static_cast<int16_t>(ControllerCall::toInt(out[i]));
}

void ControllerReply::get(std::size_t i, int32_t* target) const
{
    if (target && ok() && i < out.size())
        *target = ControllerCall::toInt(out[i]);
}

void ControllerReply::get(std::size_t i, float* target) const
{
    if (target && ok() && i < out.size())
        *target = ControllerCall::toFloat(out[i]);
}

int32_t ControllerReply::intAt(std::size_t i, int32_t fallback) const
{
    return ok() && i < out.size() ? ControllerCall::toInt(out[i]) : fallback;
}

float ControllerReply::floatAt(std::size_t i, float fallback) const
{
    return ok() && i < out.size() ? ControllerCall::toFloat(out[i]) : fallback;
}
