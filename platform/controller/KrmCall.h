#pragma once
// Shorthands of the library's function bodies: each function packs its arguments into
// a call, sends it and unpacks the reply into its out pointers.

#include "platform/controller/ControllerAccess.h"
#include "platform/controller/Utf16.h"

#include <string>

namespace krm_call {

inline ControllerReply send(const char* name, CallArgs args, int16_t* status)
{
    return ControllerAccess::instance().remote(name, std::move(args), status);
}

inline std::u16string text(const char16_t* value)
{
    return std::u16string(utf16::view(value));
}

inline std::string bytes(const char* value)
{
    return value ? std::string(value) : std::string();
}

} // namespace krm_call
