#include "platform/controller/FileStamp.h"

#include <sys/stat.h>

namespace {
constexpr long kNanos = 1000000000L;

long long nanos(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * kNanos + t.tv_nsec;
}

bool same(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}
} // namespace

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& path)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.device_ = info.st_dev;
    stamp.inode_ = info.st_ino;
    stamp.size_ = info.st_size;
    stamp.modified_ = info.st_mtim;
    stamp.changed_ = info.st_ctim;
    return stamp;
}

timespec FileStamp::now()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

bool FileStamp::settledBefore(const timespec& readAt) const
{
    // A local disk keeps times to the nanosecond from a clock that lags by at most a
    // tick of the kernel (10 ms at the slowest); a time on a whole 10 ms step says the
    // file system keeps coarser times (whole or two seconds).
    const bool coarse = changed_.tv_nsec % 10000000L == 0;
    const long long margin = coarse ? 2 * kNanos : kNanos / 10;
    return nanos(changed_) + margin < nanos(readAt);
}

bool FileStamp::operator==(const FileStamp& other) const
{
    return device_ == other.device_ && inode_ == other.inode_ && size_ == other.size_ &&
           same(modified_, other.modified_) && same(changed_, other.changed_);
}
