#include "platform/winkit/FileReplace.h"
#include "platform/winkit/LocalFileName.h"

#include "platform/winkit/FileBytes.h"
#include "platform/winkit/InPlaceSave.h"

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
using FileBytes::systemReason;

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

// The folder that holds `target`.
QByteArray folderOf(const QByteArray& target)
{
    const int slash = target.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : target.left(std::max(slash, 1));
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

// A file written over in place is checked before its first byte changes: the copy
// beside it is what a crash leaves to finish from, so it must already be sound.
std::u16string checkBeforeInPlace(const std::string& bytes, const FileReplace::ReadBackCheck& check)
{
    return check ? check(bytes) : std::u16string();
}
} // namespace

void FileReplace::finishCutShortSaves(const VPathString& path)
{
    int linkError = 0;
    const QByteArray target = followLinks(QByteArray::fromStdString(LocalFileName::bytes(path.str())), linkError);
    if (target.isEmpty())
        return;
    InPlaceSave::recover(folderOf(target));
}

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
    if (exists && S_ISDIR(old.st_mode))
        return systemReason(EISDIR);
    if (exists && !S_ISREG(old.st_mode))
        return u"not a regular file";
    if (exists && ::access(target.constData(), W_OK) != 0)
        return systemReason(errno);
    // The superuser may write anything; a file that nobody may write is still refused.
    if (exists && (old.st_mode & 0222) == 0)
        return systemReason(EACCES);
    const QByteArray folder = folderOf(target);
    // A save into this folder that a crash cut short is finished first.
    InPlaceSave::recover(folder);
    // A new file under the name would split the links: the one file is written.
    if (exists && old.st_nlink > 1)
    {
        if (std::u16string refused = checkBeforeInPlace(bytes, check); !refused.empty())
            return refused;
        return InPlaceSave::write(target, old, bytes);
    }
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
            if (std::u16string refused = checkBeforeInPlace(bytes, check); !refused.empty())
                return refused;
            return InPlaceSave::write(target, old, bytes);
        }
    }
    if (::fchmod(fd, exists ? (old.st_mode & 07777) : (0666 & ~mask)) != 0)
        return fail(errno);
    if (const int error = FileBytes::writeAll(fd, bytes))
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
