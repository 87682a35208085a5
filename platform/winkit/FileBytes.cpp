/*
 * Reads and writes a whole file by explicit position, so the descriptor's own offset is neither
 * used nor moved. Both writers share one loop and neither truncates: a caller putting shorter text
 * over longer cuts the tail itself. Failures come back as errno values, which systemReason turns
 * into text.
 */
#include "platform/winkit/FileBytes.h"

#include "platform/winkit/VArchiveWriteFailure.h"

#include <QString>

#include <cerrno>
#include <chrono>
#include <sys/file.h>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
int writeSome(int fd, const std::string& bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as a full disk, as retrying it might never end.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}
} // namespace

int FileBytes::writeAll(int fd, const std::string& bytes)
{
    std::size_t room = bytes.size();
    // With 10 bytes and a room of 4, the first four are written, then ENOSPC is returned.
    const bool full = VArchiveWriteFailure::limit(room) && room < bytes.size();
    if (const int error = writeSome(fd, bytes, full ? room : bytes.size()))
        return error;
    return full ? ENOSPC : 0;
}

int FileBytes::writeAllUnlimited(int fd, const std::string& bytes)
{
    return writeSome(fd, bytes, bytes.size());
}

std::optional<std::string> FileBytes::readAll(int fd, int& error)
{
    std::string text;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        // Only a read of zero bytes ends the loop; a short read just continues from the new
        // position.
        if (n == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
}

std::u16string FileBytes::systemReason(int error)
{
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

bool FileBytes::lock(int fd, int operation)
{
    for (int tries = 0; tries < 100; ++tries) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        // Only a held lock or a signal is worth another try, at most 100 of them 20 ms apart.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void FileBytes::syncFolder(const char* folder)
{
    // Best effort: a failure to open or flush the folder is not reported.
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
