#include "platform/winkit/FileReplace.h"
#include "platform/winkit/LocalFileName.h"

#include "platform/winkit/VArchiveWriteFailure.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::u16string systemReason(int error)
{
    const QString text = QString::fromLocal8Bit(std::strerror(error));
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// Where a write of `name` lands: a symbolic link is followed (a chain of them too)
// to the name it points at, whether or not a file stands there yet, so that the
// link itself is never replaced. Empty with `error` set for a loop of links.
QByteArray followLinks(const QByteArray& name, int& error)
{
    QByteArray target = name;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(target.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t n = ::readlink(target.constData(), link.data(), link.size());
        if (n < 0) {
            error = errno;
            return {};
        }
        link.resize(static_cast<std::size_t>(n));
        if (!link.empty() && link.front() == '/') {
            target = QByteArray::fromStdString(link);
        } else {
            const int slash = target.lastIndexOf('/');
            target = (slash < 0 ? QByteArray() : target.left(slash + 1)) + QByteArray::fromStdString(link);
        }
    }
    error = ELOOP;
    return {};
}

// Writes `bytes` at the start of the open file: 0, or the error. A test may let only
// part of the stream reach the disk, as a full disk would.
int writeAll(int fd, const std::string& bytes)
{
    std::size_t room = bytes.size();
    const bool full = VArchiveWriteFailure::limit(room) && room < bytes.size();
    const std::size_t size = full ? room : bytes.size();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return full ? ENOSPC : 0;
}

// Removes the new files that saves of this user killed before their rename left in
// `folder`: a live save holds a lock on its new file, and a file written in the last
// minute is left alone, as its save may not hold the lock yet.
void removeLeftovers(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const std::size_t prefix = std::strlen(FileReplace::kTempPrefix);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strlen(name) != prefix + 6 || std::strncmp(name, FileReplace::kTempPrefix, prefix) != 0)
            continue;
        const QByteArray path = folder + "/" + name;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtime >= FileReplace::kLeftoverAge && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// The file's bytes as they now stand on the disk (from its start), or the error.
int readBack(int fd, std::string& out)
{
    out.clear();
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        out.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
}

// What was written, read back, passes the caller's check: empty, or why not.
std::u16string checkWritten(int fd, const FileReplace::ReadBackCheck& check)
{
    if (!check)
        return {};
    std::string written;
    if (const int error = readBack(fd, written))
        return systemReason(error);
    return check(written);
}

// Writes over the file in place (its inode, owner and links stay), putting its old
// bytes back when the write fails.
std::u16string writeInPlace(const QByteArray& target, const struct stat& old, const std::string& bytes,
                            const FileReplace::ReadBackCheck& check)
{
    const int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemReason(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat now{};
    if (::fstat(fd, &now) != 0)
        return systemReason(errno);
    if (!S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return u"the file changed while it was saved";
    std::string before;
    before.resize(static_cast<std::size_t>(std::max<off_t>(now.st_size, 0)));
    std::size_t got = 0;
    while (got < before.size()) {
        const ssize_t n = ::pread(fd, before.data() + got, before.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return systemReason(errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    before.resize(got);
    int error = writeAll(fd, bytes);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    std::u16string refused;
    if (error == 0)
        refused = checkWritten(fd, check);
    if (error == 0 && refused.empty())
        return {};
    // The old text back (its blocks were the file's, so they are still there).
    std::size_t done = 0;
    while (done < before.size()) {
        const ssize_t n = ::pwrite(fd, before.data() + done, before.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (::ftruncate(fd, static_cast<off_t>(before.size())) == 0)
        ::fsync(fd);
    return refused.empty() ? systemReason(error) : refused;
}
} // namespace

std::u16string FileReplace::write(const VPathString& path, const std::string& bytes)
{
    return write(path, bytes, ReadBackCheck());
}

std::u16string FileReplace::write(const VPathString& path, const std::string& bytes, const ReadBackCheck& check)
{
    int linkError = 0;
    const QByteArray target = followLinks(QByteArray::fromStdString(LocalFileName::bytes(path.str())), linkError);
    if (target.isEmpty())
        return systemReason(linkError ? linkError : ENOENT);
    struct stat old{};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return systemReason(errno);
    if (exists && !S_ISREG(old.st_mode))
        return u"not a regular file";
    if (exists && ::access(target.constData(), W_OK) != 0)
        return systemReason(errno);
    // The superuser may write anything; a file that nobody may write is still refused.
    if (exists && (old.st_mode & 0222) == 0)
        return systemReason(EACCES);
    // A new file under the name would split the links: the one file is written.
    if (exists && old.st_nlink > 1)
        return writeInPlace(target, old, bytes, check);
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(std::max(slash, 1));
    QByteArray temp = folder + "/" + kTempPrefix + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return systemReason(errno);
    // Held until the file is closed (or the process ends): no other save takes it
    // for a leftover.
    ::flock(fd, LOCK_EX);
    removeLeftovers(folder);
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return systemReason(error);
    };
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (exists) {
        // Another user's file stays theirs: where the new file cannot be given its
        // owner and group, the old one is written over instead.
        struct stat made{};
        if (::fstat(fd, &made) != 0)
            return fail(errno);
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            ::close(fd);
            ::unlink(temp.constData());
            return writeInPlace(target, old, bytes, check);
        }
    }
    if (::fchmod(fd, exists ? (old.st_mode & 07777) : (0666 & ~mask)) != 0)
        return fail(errno);
    if (const int error = writeAll(fd, bytes))
        return fail(error);
    if (::fsync(fd) != 0)
        return fail(errno);
    // What reached the disk is read back and checked before it takes the old one's name.
    if (std::u16string refused = checkWritten(fd, check); !refused.empty()) {
        ::close(fd);
        ::unlink(temp.constData());
        return refused;
    }
    // Closed first: some file systems tell a failed write only then. The lock goes
    // with it; the new file is too fresh to be taken for a leftover.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return systemReason(error);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return systemReason(error);
    }
    return {};
}
