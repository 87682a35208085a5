#pragma once
// The item tags of an archive stream and the check of a stored class name, shared by
// the archiver's writing (VArchiverWriting.cpp) and reading (VArchiverReading.cpp).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace archive_items {

// Item tags.
constexpr std::uint8_t tagLong = 'L';
constexpr std::uint8_t tagDouble = 'D';
constexpr std::uint8_t tagString = 'S';
constexpr std::uint8_t tagNull = 'N';
constexpr std::uint8_t tagReference = 'R';
constexpr std::uint8_t tagNewClass = 'C'; // object of a class not yet in the stream
constexpr std::uint8_t tagObject = 'O';   // object of a class already in the stream

constexpr std::size_t maxClassName = 255;

inline bool validClassName(std::string_view name)
{
    if (name.empty() || name.size() > maxClassName)
        return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace archive_items
