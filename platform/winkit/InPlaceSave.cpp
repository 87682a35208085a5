#include "platform/winkit/InPlaceSave.h"

#include "platform/winkit/FileBytes.h"

#include <QCryptographicHash>

#include <atomic>
#include <ctime>
#include <vector>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The copy's layout: the tag, the file's device and inode (8 bytes each, little end
// first), the length of its name and the name, the length of the text and the text,
// then the SHA-256 of every byte before it.
constexpr char kTag[10] = {'C', 'V', 'I', 'N', 'P', 'L', 'A', 'C', 'E', '1'};
constexpr std::size_t kHashSize = 32;

// Where a test stops the saves: -1 for none.
std::atomic<int> stopAt{-1};

bool stops(InPlaceSave::Step step)
{
    return stopAt.load() == static_cast<int>(step);
}

void putNumber(std::string& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t number(const std::string& in, std::size_t at)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)])) << (8 * i);
    return value;
}

std::string hashOf(const char* data, std::size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(data, static_cast<qsizetype>(size)), QCryptographicHash::Sha256)
        .toStdString();
}

std::string copyOf(const struct stat& file, const QByteArray& name, const std::string& bytes)
{
    std::string out(kTag, sizeof kTag);
    putNumber(out, static_cast<std::uint64_t>(file.st_dev));
    putNumber(out, static_cast<std::uint64_t>(file.st_ino));
    putNumber(out, static_cast<std::uint64_t>(name.size()));
    out.append(name.constData(), static_cast<std::size_t>(name.size()));
    putNumber(out, bytes.size());
    out += bytes;
    out += hashOf(out.data(), out.size());
    return out;
}

// A complete copy: the file it belongs to and its text.
struct Copy
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;
    std::string text;
};

std::optional<Copy> parse(const std::string& in)
{
    const std::size_t fixed = sizeof kTag + 3 * 8;
    if (in.size() < fixed + 8 + kHashSize || std::memcmp(in.data(), kTag, sizeof kTag) != 0)
        return std::nullopt;
    if (hashOf(in.data(), in.size() - kHashSize) != in.substr(in.size() - kHashSize))
        return std::nullopt;
    Copy copy;
    copy.device = number(in, sizeof kTag);
    copy.inode = number(in, sizeof kTag + 8);
    const std::uint64_t nameSize = number(in, sizeof kTag + 16);
    const std::size_t room = in.size() - fixed - 8 - kHashSize;
    if (nameSize > room)
        return std::nullopt;
    copy.name = in.substr(fixed, static_cast<std::size_t>(nameSize));
    const std::uint64_t textSize = number(in, fixed + static_cast<std::size_t>(nameSize));
    if (textSize != room - nameSize || copy.name.empty() || copy.name.find('/') != std::string::npos)
        return std::nullopt;
    copy.text = in.substr(fixed + static_cast<std::size_t>(nameSize) + 8, static_cast<std::size_t>(textSize));
    return copy;
}

// Writes the text over the open file, truncates and flushes it: 0 or the error.
int overwrite(int fd, const std::string& bytes, bool limited)
{
    int error = limited ? FileBytes::writeAll(fd, bytes) : FileBytes::writeAllUnlimited(fd, bytes);
    if (error == 0 && limited && stops(InPlaceSave::Step::FileWritten))
        return -1;
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    return error;
}

// Finishes one copy found in `folder`: written over its file when it is complete and
// the file is still the one it was made for; removed in every case but a live save's.
void finish(const QByteArray& folder, const QByteArray& copyPath, std::time_t now)
{
    const int fd = ::open(copyPath.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    // A live save holds its copy's lock from the moment the copy is made.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return;
    int error = 0;
    const std::optional<std::string> bytes = FileBytes::readAll(fd, error);
    const std::optional<Copy> copy = bytes ? parse(*bytes) : std::nullopt;
    if (!copy) {
        // Cut short while the copy was written: the file was not touched. A copy this
        // fresh may be a save's that has not taken its lock yet.
        if (bytes && now - st.st_mtime >= 60)
            ::unlink(copyPath.constData());
        return;
    }
    const QByteArray target = folder + "/" + QByteArray::fromStdString(copy->name);
    const int file = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be written now keeps its copy for a later start.
    bool keep = file < 0 && errno != ENOENT;
    if (file >= 0) {
        struct stat found{};
        if (::fstat(file, &found) == 0 && S_ISREG(found.st_mode) &&
            static_cast<std::uint64_t>(found.st_dev) == copy->device &&
            static_cast<std::uint64_t>(found.st_ino) == copy->inode)
            keep = !FileBytes::lock(file, LOCK_EX) || overwrite(file, copy->text, false) != 0;
        ::close(file);
    }
    if (keep)
        return;
    // Finished, or its file is gone or replaced since: the copy has served.
    ::unlink(copyPath.constData());
    FileBytes::syncFolder(folder.constData());
}

} // namespace

InPlaceSave::Interruption::Interruption(Step step)
{
    stopAt.store(static_cast<int>(step));
}

InPlaceSave::Interruption::~Interruption()
{
    stopAt.store(-1);
}

void InPlaceSave::recover(const QByteArray& folder)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    std::vector<QByteArray> copies;
    const std::size_t prefix = std::strlen(kCopyPrefix);
    while (const dirent* entry = ::readdir(dir))
        if (std::strlen(entry->d_name) == prefix + 6 && std::strncmp(entry->d_name, kCopyPrefix, prefix) == 0)
            copies.push_back(folder + "/" + entry->d_name);
    ::closedir(dir);
    const std::time_t now = std::time(nullptr);
    for (const QByteArray& copy : copies)
        finish(folder, copy, now);
}

std::u16string InPlaceSave::write(const QByteArray& target, const struct stat& old, const std::string& bytes)
{
    const int slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : target.left(std::max(slash, 1));
    const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
    const int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileBytes::systemReason(errno);
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat now{};
    if (::fstat(fd, &now) != 0)
        return FileBytes::systemReason(errno);
    if (!S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return u"the file changed while it was saved";
    // Readers of this program hold the file's shared lock while they read it: none of
    // them sees it half written.
    if (!FileBytes::lock(fd, LOCK_EX))
        return u"the file is being read by another program; try again";
    int error = 0;
    const std::optional<std::string> before = FileBytes::readAll(fd, error);
    if (!before)
        return FileBytes::systemReason(error);

    // The complete copy beside the file, on the disk before the file is touched.
    QByteArray copyPath = folder + "/" + kCopyPrefix + "XXXXXX";
    const int copyFd = ::mkstemp(copyPath.data());
    if (copyFd < 0)
        return u"it is written over in place (it has other names, or belongs to another user), and its folder "
               u"cannot hold the copy such a save writes first (" +
               FileBytes::systemReason(errno) + u")";
    ::flock(copyFd, LOCK_EX);
    struct CopyCloser
    {
        int fd;
        ~CopyCloser() { ::close(fd); }
    } copyCloser{copyFd};
    const std::string copy = copyOf(now, name, bytes);
    if (stops(Step::CopyHalfWritten)) {
        FileBytes::writeAllUnlimited(copyFd, copy.substr(0, copy.size() / 2));
        return u"interrupted";
    }
    auto dropCopy = [&](int failure) {
        ::unlink(copyPath.constData());
        return FileBytes::systemReason(failure);
    };
    if (const int failure = FileBytes::writeAllUnlimited(copyFd, copy))
        return dropCopy(failure);
    if (::fsync(copyFd) != 0)
        return dropCopy(errno);
    FileBytes::syncFolder(folder.constData());
    if (stops(Step::CopyWritten))
        return u"interrupted";

    error = overwrite(fd, bytes, true);
    if (error < 0)
        return u"interrupted";
    if (error != 0) {
        // The old text back (its blocks were the file's, so they are still there); the
        // copy goes after it, so that a crash meanwhile still leaves a whole file.
        if (FileBytes::writeAllUnlimited(fd, *before) == 0 && ::ftruncate(fd, static_cast<off_t>(before->size())) == 0)
            ::fsync(fd);
    }
    ::unlink(copyPath.constData());
    FileBytes::syncFolder(folder.constData());
    return error == 0 ? std::u16string() : FileBytes::systemReason(error);
}
