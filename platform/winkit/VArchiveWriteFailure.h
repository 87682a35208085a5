#pragma once
// VArchiveWriteFailure: lets a test see what happens when the disk fills while a
// configuration file is written. While an instance exists, every archive that closes
// onto a file gets only the first `bytes` bytes of its stream onto the disk, and the
// write then fails as on a full file system. One at a time.

#include <cstddef>

class VArchiveWriteFailure
{
public:
    explicit VArchiveWriteFailure(std::size_t bytes);
    ~VArchiveWriteFailure();
    VArchiveWriteFailure(const VArchiveWriteFailure&) = delete;
    VArchiveWriteFailure& operator=(const VArchiveWriteFailure&) = delete;

    // The bytes a file write may take while a failure is set up; false when none is.
    static bool limit(std::size_t& bytes);
};
