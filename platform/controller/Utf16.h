#pragma once
// UTF-16 helpers of the controller access library: conversions, bounded copies into
// caller buffers and the printf-style formatting of the variadic W functions.

#include <cstdarg>
#include <string>
#include <string_view>

namespace utf16 {

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);
// A file name's bytes as a text and back, whole: UTF-8, where each byte that is no
// part of UTF-8 stands as the lone surrogate U+DC80 + byte (the names a system that
// is not set to UTF-8 gave its files). The window class library's VPathString keeps
// the same convention.
std::u16string fromFileName(std::string_view name);
std::string toFileName(std::u16string_view text);

// The text of a terminated UTF-16 string; a null pointer is the empty text.
std::u16string_view view(const char16_t* text);

// Copies text into buffer of `length` characters, cut to length - 1 characters and
// always terminated. Nothing is written when buffer is null or length is below 1.
// True when the whole text fitted.
bool copyOut(std::u16string_view text, char16_t* buffer, int length);

// ASCII case-insensitive comparison (profile sections and keys, sensor names).
bool equalsNoCase(std::u16string_view a, std::u16string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);

// printf-style formatting of a UTF-16 format. %s and %ls take UTF-16 texts (a null
// pointer prints "(null)"), %hs an 8-bit text, %c a UTF-16 character; the numeric
// conversions are those of printf with their flags, width, precision and length.
std::u16string vformat(const char16_t* format, va_list args);
std::u16string format(const char16_t* format, ...);

} // namespace utf16
