#pragma once
// The text of a regular file, read up to a limit: a folder, device, pipe or socket is
// never opened (a named pipe would block for good, a device read for ever), and a
// file that grows past the limit while it is read is refused all the same.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace regularfile {

// 0 with the file's text, or KRM_FILE_NOT_FOUND, KRM_NOT_REGULAR_FILE,
// KRM_FILE_TOO_LARGE or KRM_READ_FAILED with `text` empty.
int16_t read(const std::filesystem::path& path, std::string& text, std::size_t limit);

// Why a read failed, as a phrase that follows the file's name: "is not a regular file
// (a folder, device, pipe or socket)", "is larger than 64 MB", ...
std::string reason(int16_t status, std::size_t limit);

} // namespace regularfile
