#pragma once
// Readable names of parameterised test cases: a text of the case (an equation, a
// profile line) made into a test name: letters and digits kept, every run of
// anything else one underscore, prefixed with the case's index so that equal
// texts stay apart and an empty text still names its case.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace paramnames {

inline std::string fromText(std::string_view text, std::size_t index)
{
    std::string out = "Case" + std::to_string(index);
    bool gap = true;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap)
                out += '_';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

inline std::string fromText(std::u16string_view text, std::size_t index)
{
    std::string ascii;
    for (char16_t c : text)
        ascii += c < 0x80 ? static_cast<char>(c) : ' ';
    return fromText(ascii, index);
}

// The case's own name field.
struct ByName
{
    template <class T> std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace paramnames
