#include "platform/controller/RegularFile.h"

#include "platform/controller/krm.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

int16_t read(const std::filesystem::path& path, std::string& text, std::size_t limit)
{
    text.clear();
    // Looked at before it is opened, so that no device or pipe is ever opened; the
    // open file is looked at again, as the name may have changed in between.
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? int16_t(KRM_FILE_NOT_FOUND) : int16_t(KRM_READ_FAILED);
    if (!S_ISREG(info.st_mode))
        return KRM_NOT_REGULAR_FILE;
    if (static_cast<std::uintmax_t>(info.st_size) > limit)
        return KRM_FILE_TOO_LARGE;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? int16_t(KRM_FILE_NOT_FOUND) : int16_t(KRM_READ_FAILED);
    int16_t result = KRM_OK;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        result = KRM_NOT_REGULAR_FILE;
    else
        text.reserve(static_cast<std::size_t>(info.st_size));
    // The limit holds for the bytes read, whatever size the file reports.
    char chunk[65536];
    while (result == KRM_OK) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = KRM_READ_FAILED;
            break;
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            result = KRM_FILE_TOO_LARGE;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (result != KRM_OK)
        text.clear();
    return result;
}

std::string reason(int16_t status, std::size_t limit)
{
    switch (status) {
    case KRM_OK:
        return {};
    case KRM_FILE_NOT_FOUND:
        return "does not exist";
    case KRM_NOT_REGULAR_FILE:
        return "is not a regular file (a folder, device, pipe or socket)";
    case KRM_FILE_TOO_LARGE:
        return limit >= (1u << 20) ? "is larger than " + std::to_string(limit >> 20) + " MB"
                                   : "is larger than " + std::to_string(limit) + " bytes";
    default:
        return "cannot be read (no permission, or an input error)";
    }
}

} // namespace regularfile
