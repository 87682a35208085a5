#pragma once
// LocalFileName: a file name as the file system holds it (bytes) and as the program's
// texts hold it (UTF-16), both ways without a byte lost: UTF-8, where a byte that is no
// part of UTF-8 (a name given on a system set to another encoding) stands as the lone
// surrogate U+DC80 + byte. The controller access library's file-name texts
// (utf16::fromFileName, the command line's words) keep the same convention.

#include <string>
#include <string_view>

namespace LocalFileName {

std::u16string text(std::string_view bytes);
std::string bytes(std::u16string_view text);

} // namespace LocalFileName
