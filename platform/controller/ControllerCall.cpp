/*
 * Turns call arguments into readable text and converts them to the type a reader asks for. text()
 * joins what argText() gives for each argument, while toInt(), toFloat() and toText() give 0 or an
 * empty text for a type they do not convert.
 */
#include "platform/controller/ControllerCall.h"

#include "platform/controller/Utf16.h"

#include <charconv>

std::string ControllerCall::argText(const CallArg& arg)
{
    if (const auto* i = std::get_if<int32_t>(&arg))
        return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&arg)) {
        char buffer[32];
        // to_chars writes no terminating zero, so the string has to end at result.ptr.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *f);
        return std::string(buffer, result.ptr);
    }
    if (const auto* w = std::get_if<std::u16string>(&arg))
        return "\"" + utf16::toUtf8(*w) + "\"";
    return "\"" + std::get<std::string>(arg) + "\"";
}

std::string ControllerCall::text() const
{
    std::string out = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i)
            out += ", ";
        out += argText(args[i]);
    }
    return out + ")";
}

int32_t ControllerCall::toInt(const CallArg& arg)
{
    if (const auto* i = std::get_if<int32_t>(&arg))
        return *i;
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (const auto* f = std::get_if<float>(&arg))
        return static_cast<int32_t>(*f);
    return 0;
}

float ControllerCall::toFloat(const CallArg& arg)
{
    if (const auto* f = std::get_if<float>(&arg))
        return *f;
    if (const auto* i = std::get_if<int32_t>(&arg))
        return static_cast<float>(*i);
    return 0.0f;
}

std::u16string ControllerCall::toText(const CallArg& arg)
{
    if (const auto* w = std::get_if<std::u16string>(&arg))
        return *w;
    if (const auto* s = std::get_if<std::string>(&arg))
        return utf16::fromUtf8(*s);
    return {};
}
