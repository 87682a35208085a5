#include "platform/controller/FileText.h"

#include "platform/controller/RegularFile.h"
#include "platform/controller/SteadyFiles.h"
#include "platform/controller/krm.h"

int16_t FileText::refresh(const std::filesystem::path& path, std::size_t limit, bool& changed)
{
    // Checked already in this thread's SteadyFiles scope.
    const std::uint64_t steady = SteadyFiles::current();
    if (steady != 0 && held_ && checkedIn_ == steady && path == path_) {
        changed = false;
        return KRM_OK;
    }
    // The time is taken first: a change after it shows in the stamp taken next or,
    // when that is not settled, in the bytes read after it.
    const timespec readAt = FileStamp::now();
    std::optional<FileStamp> stamp = FileStamp::of(path);
    if (held_ && settled_ && stamp && path == path_ && *stamp == *stamp_) {
        changed = false;
        checkedIn_ = steady;
        return KRM_OK;
    }
    std::string text;
    const int16_t status = regularfile::read(path, text, limit);
    if (status != KRM_OK) {
        changed = held_;
        *this = FileText();
        return status;
    }
    changed = !held_ || path != path_ || text != text_;
    held_ = true;
    path_ = path;
    text_ = std::move(text);
    stamp_ = stamp;
    settled_ = stamp && stamp->settledBefore(readAt);
    checkedIn_ = steady;
    return KRM_OK;
}
