#pragma once
// FileText: the text of one file, read again only when the file changed (its
// FileStamp differs, or it is not yet settled and its bytes differ); inside a
// SteadyFiles scope the file is checked once. Not locked: its owner serialises the
// calls.

#include "platform/controller/FileStamp.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class FileText
{
public:
    // Brings the text up to the file at `path` (a regular file of at most `limit`
    // bytes): 0 with `changed` telling whether the text differs from the one held
    // before, or the read's failure (KRM_FILE_NOT_FOUND, KRM_NOT_REGULAR_FILE,
    // KRM_FILE_TOO_LARGE, KRM_READ_FAILED), the text then empty.
    int16_t refresh(const std::filesystem::path& path, std::size_t limit, bool& changed);
    const std::string& text() const { return text_; }
    // The library wrote the file: the next refresh checks it, in a SteadyFiles scope too.
    void recheck() { checkedIn_ = 0; }

private:
    std::uint64_t checkedIn_ = 0; // the SteadyFiles scope the file was last checked in
    bool held_ = false;
    std::filesystem::path path_;
    std::optional<FileStamp> stamp_;
    bool settled_ = false;
    std::string text_;
};
