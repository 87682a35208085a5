#pragma once
// One call of the controller access library as it travels to the object manager:
// the function's name and its input arguments, and what comes back.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// An argument: every integer (16 or 32 bits) travels as 32 bits, reals as floats,
// texts as UTF-16 or, for the 8-bit code texts, as bytes.
using CallArg = std::variant<int32_t, float, std::u16string, std::string>;
using CallArgs = std::vector<CallArg>;

struct ControllerCall
{
    std::string name;
    CallArgs args;

    // "Name(arg, arg, ...)": integers in decimal, floats in the shortest form that
    // reads back, texts quoted.
    std::string text() const;

    static std::string argText(const CallArg& arg);
    static int32_t toInt(const CallArg& arg);
    static float toFloat(const CallArg& arg);
    static std::u16string toText(const CallArg& arg);
};
