#pragma once
// FileStamp: what the file system tells of one version of a file without reading
// it (device, inode, size, modification and change times), to see whether a file
// read before may have changed since.
//
// A file's times come from a clock that ticks in steps (a few milliseconds on a
// local disk, seconds on some others), so a change made in the same step as the
// read can leave the stamp as it was. A stamp is trusted only once it is settled:
// its change time lies clearly before the moment the file was read, so that any
// later change gets a later change time (which no program can set back).

#include <ctime>
#include <filesystem>
#include <optional>
#include <sys/types.h>

class FileStamp
{
public:
    // The stamp of the file a path names (a symbolic link is followed); none when
    // there is no file to stamp.
    static std::optional<FileStamp> of(const std::filesystem::path& path);
    // The wall-clock time in the file system's terms.
    static timespec now();

    // True when a change of the file after `readAt` (taken before the stamp and the
    // read) would show as a different stamp.
    bool settledBefore(const timespec& readAt) const;

    bool operator==(const FileStamp& other) const;

private:
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    timespec modified_{};
    timespec changed_{};
};
