#pragma once
// What the object manager answers to one call: the status word and the values the
// function gives back through its pointers, in the order of those pointers.

#include "platform/controller/ControllerCall.h"

#include <cstdint>

struct ControllerReply
{
    int16_t status = 0;
    CallArgs out;
    // The simulated stand's time when the call was served (negative: no stand).
    double standTime = -1.0;

    bool ok() const { return status == 0; }
    static ControllerReply failed(int16_t code) { return ControllerReply{code, {}}; }

    // Stores value i into *target when the call succeeded, the value exists and the
    // target is given; otherwise leaves the target as it was.
    void get(std::size_t i, int16_t* target) const;
    void get(std::size_t i, int32_t* target) const;
    void get(std::size_t i, float* target) const;
    int32_t intAt(std::size_t i, int32_t fallback = 0) const;
    float floatAt(std::size_t i, float fallback = 0.0f) const;
};
