#include "platform/winkit/InPlaceSave.h"

#include "platform/winkit/FileBytes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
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
// then what the file held when the copy was made (the length of its text and the text,
// its time of last change in seconds and nanoseconds), then the SHA-256 of every byte
// before it. The save then adds to it what it does to the file, each entry a kind
// byte, its data and the SHA-256 of every byte of the copy before that hash: 'W' as
// the write of the file begins, 'L' once the file is written, with what it left (its
// length, its time of last change and the SHA-256 of its bytes). A copy of the first
// layout (tag ending in '1') does not say what the file held, so it cannot tell a file
// written since from one it was made for; one of the second ('2') has no entries.
constexpr char kTag[10] = {'C', 'V', 'I', 'N', 'P', 'L', 'A', 'C', 'E', '3'};
constexpr char kSecondTag[10] = {'C', 'V', 'I', 'N', 'P', 'L', 'A', 'C', 'E', '2'};
constexpr char kFirstTag[10] = {'C', 'V', 'I', 'N', 'P', 'L', 'A', 'C', 'E', '1'};
constexpr char kWriteBegins = 'W';
constexpr char kWriteLeft = 'L';
constexpr std::size_t kHashSize = 32;

// The files whose cut-short saves were not finished, since a caller last took them.
std::mutex droppedMutex;
std::vector<std::string> droppedFiles;

void noteDropped(const QByteArray& file)
{
    std::lock_guard lock(droppedMutex);
    droppedFiles.push_back(file.toStdString());
}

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

std::string copyOf(const struct stat& file, const QByteArray& name, const std::string& bytes, const std::string& before)
{
    std::string out(kTag, sizeof kTag);
    putNumber(out, static_cast<std::uint64_t>(file.st_dev));
    putNumber(out, static_cast<std::uint64_t>(file.st_ino));
    putNumber(out, static_cast<std::uint64_t>(name.size()));
    out.append(name.constData(), static_cast<std::size_t>(name.size()));
    putNumber(out, bytes.size());
    out += bytes;
    putNumber(out, before.size());
    out += before;
    putNumber(out, static_cast<std::uint64_t>(file.st_mtim.tv_sec));
    putNumber(out, static_cast<std::uint64_t>(file.st_mtim.tv_nsec));
    out += hashOf(out.data(), out.size());
    return out;
}

// A file as it stands: its length, time of last change and the SHA-256 of its bytes.
struct FileState
{
    std::uint64_t length = 0;
    std::uint64_t changedSeconds = 0;
    std::uint64_t changedNanoseconds = 0;
    std::string hash;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::string& bytes, const struct stat& st)
{
    return {bytes.size(), static_cast<std::uint64_t>(st.st_mtim.tv_sec), static_cast<std::uint64_t>(st.st_mtim.tv_nsec),
            hashOf(bytes.data(), bytes.size())};
}

// A journal entry of the copy: its kind, its data, and the SHA-256 of the copy's bytes
// before that hash (`copySoFar` is every byte of the copy before the entry).
std::string entryOf(const std::string& copySoFar, char kind, const std::optional<FileState>& state)
{
    std::string entry(1, kind);
    if (state) {
        putNumber(entry, state->length);
        putNumber(entry, state->changedSeconds);
        putNumber(entry, state->changedNanoseconds);
        entry += state->hash;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(copySoFar.data(), static_cast<qsizetype>(copySoFar.size())));
    hash.addData(QByteArrayView(entry.data(), static_cast<qsizetype>(entry.size())));
    entry += hash.result().toStdString();
    return entry;
}

// A complete copy: the file it belongs to, its text and what the file held when the
// copy was made (none for a copy of the first layout).
struct Copy
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string name;
    std::string text;
    std::optional<std::string> before;
    std::uint64_t changedSeconds = 0;
    std::uint64_t changedNanoseconds = 0;
    // Of the present layout: what the save recorded of its write of the file.
    bool journaled = false;
    bool writeBegun = false;
    std::optional<FileState> left;
};

// Reads a length and that many bytes at `at` within `end`; false when they do not fit.
bool lengthAndBytes(const std::string& in, std::size_t& at, std::size_t end, std::string& out)
{
    if (at > end || end - at < 8)
        return false;
    const std::uint64_t size = number(in, at);
    at += 8;
    if (size > end - at)
        return false;
    out = in.substr(at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
    return true;
}

std::optional<Copy> parse(const std::string& in)
{
    const std::size_t fixed = sizeof kTag + 2 * 8;
    if (in.size() < fixed + 16 + kHashSize)
        return std::nullopt;
    const bool first = std::memcmp(in.data(), kFirstTag, sizeof kFirstTag) == 0;
    const bool second = std::memcmp(in.data(), kSecondTag, sizeof kSecondTag) == 0;
    const bool journaled = std::memcmp(in.data(), kTag, sizeof kTag) == 0;
    if (!first && !second && !journaled)
        return std::nullopt;
    Copy copy;
    copy.journaled = journaled;
    copy.device = number(in, sizeof kTag);
    copy.inode = number(in, sizeof kTag + 8);
    // The copy's own record ends where its lengths say (a journaled copy goes on with
    // its entries), the others where the file ends.
    const std::size_t limit = in.size() - kHashSize;
    std::size_t at = fixed;
    if (!lengthAndBytes(in, at, limit, copy.name) || !lengthAndBytes(in, at, limit, copy.text))
        return std::nullopt;
    if (!first) {
        std::string before;
        if (!lengthAndBytes(in, at, limit, before) || limit - at < 16)
            return std::nullopt;
        copy.before = std::move(before);
        copy.changedSeconds = number(in, at);
        copy.changedNanoseconds = number(in, at + 8);
        at += 16;
    }
    if ((!journaled && at != limit) || hashOf(in.data(), at) != in.substr(at, kHashSize))
        return std::nullopt;
    at += kHashSize;
    if (copy.name.empty() || copy.name.find('/') != std::string::npos)
        return std::nullopt;
    // The entries, each sealed with the bytes before it; a torn last one is not there.
    constexpr std::size_t stateSize = 3 * 8 + kHashSize;
    while (journaled && at < in.size()) {
        const char kind = in[at];
        const std::size_t data = kind == kWriteLeft ? stateSize : 0;
        if ((kind != kWriteBegins && kind != kWriteLeft) || in.size() - at < 1 + data + kHashSize ||
            hashOf(in.data(), at + 1 + data) != in.substr(at + 1 + data, kHashSize))
            break;
        if (kind == kWriteBegins)
            copy.writeBegun = true;
        else
            copy.left = FileState{number(in, at + 1), number(in, at + 9), number(in, at + 17),
                                  in.substr(at + 25, kHashSize)};
        at += 1 + data + kHashSize;
    }
    return copy;
}

// The file holds what a save over `before` with `text`, cut short, can leave: each
// byte the old one's or the new one's at its place, its length between theirs.
bool partlyWritten(const std::string& file, const std::string& before, const std::string& text)
{
    const std::size_t shortest = std::min(before.size(), text.size());
    const std::size_t longest = std::max(before.size(), text.size());
    if (file.size() < shortest || file.size() > longest)
        return false;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (!(i < text.size() && file[i] == text[i]) && !(i < before.size() && file[i] == before[i]))
            return false;
    return true;
}

enum class Finish { Write, Done, Stale };

// What a complete copy does to its file as it is found now: written over it when the
// file is exactly what the cut-short save left of it; nothing when the save got
// through; nothing either when the file was written since (another name of it saved,
// another program): the copy is older than the file. The copy says what the save left:
// the file as it was (its text and time of last change) until the write began, the
// file as the write left it once written. Only a cut within the write itself, which
// nothing can record, leaves a file told by its bytes alone (each the old one's or the
// new one's).
Finish finishing(const Copy& copy, const std::string& file, const struct stat& found)
{
    if (file == copy.text)
        return Finish::Done;
    if (!copy.before)
        return Finish::Stale;
    const bool unchanged = file == *copy.before &&
                           static_cast<std::uint64_t>(found.st_mtim.tv_sec) == copy.changedSeconds &&
                           static_cast<std::uint64_t>(found.st_mtim.tv_nsec) == copy.changedNanoseconds;
    if (!copy.journaled) {
        if (file == *copy.before)
            return unchanged ? Finish::Write : Finish::Stale;
        return partlyWritten(file, *copy.before, copy.text) ? Finish::Write : Finish::Stale;
    }
    if (copy.left)
        return stateOf(file, found) == *copy.left ? Finish::Write : Finish::Stale;
    if (unchanged)
        return Finish::Write;
    return copy.writeBegun && file != *copy.before && partlyWritten(file, *copy.before, copy.text) ? Finish::Write
                                                                                                   : Finish::Stale;
}

// Writes the text over the open file, truncates and flushes it: 0 or the error.
int overwrite(int fd, const std::string& bytes)
{
    int error = FileBytes::writeAllUnlimited(fd, bytes);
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
            static_cast<std::uint64_t>(found.st_ino) == copy->inode) {
            int readError = 0;
            std::optional<std::string> now;
            keep = !FileBytes::lock(file, LOCK_EX) || !(now = FileBytes::readAll(file, readError));
            if (!keep) {
                switch (finishing(*copy, *now, found)) {
                case Finish::Write:
                    keep = overwrite(file, copy->text) != 0;
                    break;
                case Finish::Done:
                    break;
                case Finish::Stale:
                    noteDropped(target);
                    break;
                }
            }
        }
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

std::vector<std::string> InPlaceSave::takeUnfinished()
{
    std::lock_guard lock(droppedMutex);
    return std::exchange(droppedFiles, {});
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
    const std::string copy = copyOf(now, name, bytes, *before);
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

    // The copy says when the write of the file begins and what it left, so that a save
    // cut short is finished only over the file it left, never over a later one.
    std::string journal = copy;
    auto note = [&](char kind, const std::optional<FileState>& state) {
        const std::string entry = entryOf(journal, kind, state);
        if (::pwrite(copyFd, entry.data(), entry.size(), static_cast<off_t>(journal.size())) !=
                static_cast<ssize_t>(entry.size()) ||
            ::fsync(copyFd) != 0)
            return false;
        journal += entry;
        return true;
    };
    if (!note(kWriteBegins, std::nullopt))
        return dropCopy(errno ? errno : EIO);
    error = FileBytes::writeAll(fd, bytes);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (error == 0) {
        // The new text over the old one, the old tail not yet cut off.
        struct stat written{};
        if (::fstat(fd, &written) != 0)
            error = errno;
        else if (const std::string left =
                     before->size() > bytes.size() ? bytes + before->substr(bytes.size()) : bytes;
                 !note(kWriteLeft, stateOf(left, written)))
            error = errno ? errno : EIO;
    }
    if (error == 0 && stops(Step::FileWritten))
        return u"interrupted";
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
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
