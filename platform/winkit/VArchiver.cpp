#include "platform/winkit/VArchiver.h"

#include "platform/winkit/AddressTable.h"
#include "platform/winkit/ArchivePlace.h"
#include "platform/winkit/FileBytes.h"
#include "platform/winkit/FileReplace.h"
#include "platform/winkit/LocalFileName.h"
#include "platform/winkit/VClass.h"
#include "platform/winkit/VObject.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <mutex>
#include <unordered_map>

namespace {
// Where each reading stream failed, while it stays open (archiveFailPlace).
std::mutex failPlacesMutex;
std::unordered_map<const VArchiver*, std::u16string>& failPlaces()
{
    static std::unordered_map<const VArchiver*, std::u16string> places;
    return places;
}
} // namespace

namespace {

// Leading header: the format name and its version.
constexpr char magic[8] = {'C', 'V', 'A', 'R', 'C', 'H', 'I', 'V'};
constexpr std::size_t headerSize = sizeof magic + 4;
constexpr std::size_t checksumSize = 4;

// CRC-32 (the polynomial of zip and PNG) of a sealed stream's bytes, eight bytes a
// step: table k gives the remainder of a byte followed by k zero bytes.
std::uint32_t crc32Update(std::uint32_t c, const char* data, std::size_t size)
{
    using Tables = std::array<std::array<std::uint32_t, 256>, 8>;
    static const Tables tables = [] {
        Tables t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (std::size_t k = 1; k < 8; ++k)
            for (std::uint32_t n = 0; n < 256; ++n)
                t[k][n] = t[0][t[k - 1][n] & 0xFFu] ^ (t[k - 1][n] >> 8);
        return t;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    for (; size >= 8; size -= 8, p += 8) {
        const std::uint32_t low = c ^ (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                       (static_cast<std::uint32_t>(p[2]) << 16) |
                                       (static_cast<std::uint32_t>(p[3]) << 24));
        c = tables[7][low & 0xFFu] ^ tables[6][(low >> 8) & 0xFFu] ^ tables[5][(low >> 16) & 0xFFu] ^
            tables[4][low >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
    }
    for (; size > 0; --size, ++p)
        c = tables[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
    return c;
}

std::uint32_t crc32(const char* data, std::size_t size)
{
    return crc32Update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

// The checksum stored little-endian at `at` (four bytes).
std::uint32_t loadStoredChecksum(const std::string& bytes, std::size_t at)
{
    std::uint32_t stored = 0;
    for (std::size_t i = 0; i < checksumSize; ++i)
        stored |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
    return stored;
}

// The streams being read on this thread, linked through each one's nextReader_: an
// object destroyed while one of them is read is forgotten by it. A plain pointer, so
// that objects destroyed as the program ends find it still there.
thread_local VArchiver* firstReader = nullptr;

// The most objects a reader makes room for before it reads any.
constexpr std::size_t maxReservedObjects = std::size_t{1} << 16;

// What the last stream written on this thread came to: the next one (a configuration
// is written again and again, for a save and for its images) makes room for as much at
// once instead of growing into it.
thread_local std::size_t lastWrittenBytes = 0;
thread_local std::size_t lastWrittenObjects = 0;

VArchiveError formatErrorStatus()
{
    return {VArchiver::fileFormatError, u"File format error"};
}

} // namespace

VArchiver::VArchiver() = default;
VArchiver::~VArchiver()
{
    reset();
}

void VArchiver::reset()
{
    {
        const std::lock_guard<std::mutex> lock(failPlacesMutex);
        failPlaces().erase(this);
    }
    unregisterReader();
    mode_ = Mode::Closed;
    path_ = VPathString();
    bytes_.clear();
    pos_ = 0;
    error_ = {};
    refusals_.clear();
    writtenObjects_.clear();
    writtenClasses_.clear();
    nextObjectId_ = 0;
    writeDepth_ = 0;
    readObjects_.clear();
    acceptedObjects_ = 0;
    readClasses_.clear();
    frames_.clear();
    created_.clear();
    index_.clear();
    end_ = 0;
    formatVersion_ = 0;
    sealed_ = false;
    image_ = false;
    // A file that was never accepted makes none of its links.
    clearLinks();
}

void VArchiver::openBufferForWrite(bool sealed)
{
    reset();
    mode_ = Mode::Write;
    bytes_.reserve(std::min<std::size_t>(lastWrittenBytes, maxFileSize) + 64);
    writtenObjects_.reserve(std::min<std::size_t>(lastWrittenObjects, maxReservedObjects));
    sealed_ = sealed;
    formatVersion_ = sealed ? sealedFormat : unsealedFormat;
    bytes_.append(magic, sizeof magic);
    writeU32(formatVersion_);
}

bool VArchiver::openForWrite(const VPathString& path)
{
    // A file is always sealed: damage on the way to the disk and back is refused.
    openBufferForWrite(true);
    path_ = path;
    if (path.isEmpty()) {
        error_ = {1, u"No file name given."};
        return false;
    }
    return true;
}

void VArchiver::seal()
{
    if (!sealed_)
        return;
    writeU32(crc32(bytes_.data(), bytes_.size()));
    sealed_ = false;
}

bool VArchiver::openBufferForRead(std::string_view bytes)
{
    return beginRead(std::string(bytes));
}

bool VArchiver::beginRead(std::string bytes)
{
    reset();
    mode_ = Mode::Read;
    nextReader_ = firstReader;
    firstReader = this;
    registered_ = true;
    bytes_ = std::move(bytes);
    end_ = bytes_.size();
    // A stream refused as a whole has no place in it to name: the reason says what.
    if (bytes_.empty())
        return refuseWhole(u"the file is empty");
    if (std::memcmp(bytes_.data(), magic, std::min(bytes_.size(), sizeof magic)) != 0)
        return refuseWhole(u"the file is not a configuration file (it does not begin as one)");
    if (bytes_.size() < headerSize)
        return refuseWhole(u"the file is incomplete (it ends within its header)");
    pos_ = sizeof magic;
    formatVersion_ = readU32();
    if (formatVersion_ == sealedFormat) {
        // The checksum covers every byte before it; the items end where it begins.
        if (bytes_.size() < headerSize + checksumSize)
            return refuseWhole(u"the file is incomplete (it ends before its checksum)");
        const std::size_t itemsEnd = bytes_.size() - checksumSize;
        if (loadStoredChecksum(bytes_, itemsEnd) != crc32(bytes_.data(), itemsEnd))
            return refuseWhole(u"the file is damaged or incomplete (its checksum does not match its content)");
        bytes_.resize(itemsEnd);
        end_ = itemsEnd;
    } else if (formatVersion_ == unsealedFormat) {
        // The older format has no checksum. One that ends in the checksum of every
        // byte before it (as they stand, or with the format byte of a sealed file) is a
        // sealed file whose format byte was changed: read as the older format, its
        // checksum would be taken as items and never checked.
        if (bytes_.size() >= headerSize + checksumSize) {
            const std::size_t itemsEnd = bytes_.size() - checksumSize;
            const std::uint32_t stored = loadStoredChecksum(bytes_, itemsEnd);
            std::string sealedHeader = bytes_.substr(0, headerSize);
            sealedHeader[sizeof magic] = static_cast<char>(sealedFormat);
            sealedHeader[sizeof magic + 1] = sealedHeader[sizeof magic + 2] = sealedHeader[sizeof magic + 3] = 0;
            const std::uint32_t asSealed =
                crc32Update(crc32Update(0xFFFFFFFFu, sealedHeader.data(), headerSize), bytes_.data() + headerSize,
                            itemsEnd - headerSize) ^
                0xFFFFFFFFu;
            if (stored == asSealed || stored == crc32(bytes_.data(), itemsEnd))
                return refuseWhole(u"the file is damaged (it is marked as of the older format, which has no "
                                   u"checksum, yet it ends in the checksum of its content: its format byte was "
                                   u"changed)");
        }
    } else {
        const std::string version = std::to_string(formatVersion_);
        return refuseWhole(u"the file is of a format version (" + std::u16string(version.begin(), version.end()) +
                           u") this program does not read");
    }
    // The tables grow with the objects read; a first share of them is made at once
    // from the stream's size (an object takes some tens of bytes), bounded, so a
    // large file does not claim its memory before anything is read.
    const std::size_t expected = std::min<std::size_t>(bytes_.size() / 32, maxReservedObjects);
    readObjects_.reserve(expected);
    created_.reserve(expected);
    index_.reserve(expected);
    frames_.reserve(16);
    return true;
}

bool VArchiver::openForRead(const VPathString& path)
{
    reset();
    auto refuse = [&](VArchiveError error) {
        mode_ = Mode::Read;
        path_ = path;
        error_ = std::move(error);
        return false;
    };
    // Opened without waiting (a named pipe with no writer would block for good), then
    // taken only when it is a regular file: a device, a pipe or a socket is no
    // configuration, whatever it is called and wherever a link leads.
    // A save in place that a crash cut short is finished before the file is read.
    FileReplace::finishCutShortSaves(path);
    const std::string name = LocalFileName::bytes(path.str());
    // "Error Opening File" says why, in the system's words.
    auto cannotOpen = [&](int error) {
        return refuse({openFileError, u"Error Opening File: " + FileBytes::systemReason(error)});
    };
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return cannotOpen(errno);
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return cannotOpen(errno);
    if (S_ISDIR(info.st_mode))
        return cannotOpen(EISDIR);
    if (!S_ISREG(info.st_mode))
        return refuse({1, path.str() + u" is not a configuration file: only regular files can be opened."});
    // A save in place holds the file's lock while it writes: it is read whole, before
    // or after. (A file that stays locked is read as it is; its checksum tells.)
    FileBytes::lock(fd, LOCK_SH);
    // The limit counts the bytes read, not the size the file claims.
    std::string data;
    data.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), maxFileSize) + 1);
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return cannotOpen(errno);
        if (got == 0)
            break;
        if (data.size() + static_cast<std::size_t>(got) > maxFileSize)
            return refuse({1, path.str() + u" is larger than a configuration file can be (" +
                                  std::u16string(u"256 MB") + u"); it was not opened."});
        data.append(chunk, static_cast<std::size_t>(got));
    }
    bool opened = beginRead(std::move(data));
    path_ = path;
    return opened;
}

bool VArchiver::close()
{
    bool result = ok();
    if (mode_ == Mode::Write) {
        lastWrittenBytes = bytes_.size();
        lastWrittenObjects = nextObjectId_;
    }
    if (mode_ == Mode::Write && result)
        seal();
    // A write into the buffer alone (no path) ends here; a file write with no
    // name was refused when it was opened.
    if (mode_ == Mode::Write && result && !path_.isEmpty()) {
        const std::u16string reason = FileReplace::write(path_, bytes_, readBackCheck_);
        if (!reason.empty()) {
            error_ = {1, u"Error writing file " + path_.str() + u": " + reason + u"."};
            result = false;
        }
    }
    unregisterReader();
    mode_ = Mode::Closed;
    clearLinks();
    writtenObjects_.clear();
    writtenClasses_.clear();
    readObjects_.clear();
    acceptedObjects_ = 0;
    readClasses_.clear();
    frames_.clear();
    index_.clear();
    return result;
}

void VArchiver::unregisterReader()
{
    if (!registered_)
        return;
    for (VArchiver** link = &firstReader; *link; link = &(*link)->nextReader_)
        if (*link == this) {
            *link = nextReader_;
            break;
        }
    nextReader_ = nullptr;
    registered_ = false;
}

namespace {
// The objects in charge, found by address: every object destroyed asks whether it was
// one (tens of thousands when a configuration goes), so the look-up allocates nothing
// and hashes cheaply.
struct InChargeEntry
{
    const VObject* object = nullptr;
    bool inCharge = false;
    bool known() const { return inCharge; }
};

class ObjectsInCharge
{
public:
    bool take(const VObject* object)
    {
        InChargeEntry& e = table_.insert(object);
        if (e.inCharge)
            return false;
        e.inCharge = true;
        ++count_;
        return true;
    }
    void release(const VObject* object)
    {
        if (count_ == 0)
            return;
        if (InChargeEntry* e = table_.find(object); e && e->inCharge) {
            e->inCharge = false;
            --count_;
        }
    }
    bool holds(const VObject* object) const
    {
        const InChargeEntry* e = count_ ? table_.find(object) : nullptr;
        return e && e->inCharge;
    }

private:
    AddressTable<InChargeEntry, &InChargeEntry::object> table_;
    std::size_t count_ = 0;
};

// Never destroyed: objects of static storage made before it (texts) are destroyed
// after it at exit, and each still asks whether it was in charge.
ObjectsInCharge& objectsInCharge()
{
    static ObjectsInCharge& inCharge = *new ObjectsInCharge;
    return inCharge;
}
} // namespace

bool VArchiver::takeCharge(const VObject* object)
{
    return object && mayTakeOver(object) && objectsInCharge().take(object);
}

void VArchiver::releaseCharge(const VObject* object)
{
    objectsInCharge().release(object);
}

bool VArchiver::isInCharge(const VObject* object)
{
    return objectsInCharge().holds(object);
}

void VArchiver::objectGone(const VObject* object)
{
    objectsInCharge().release(object);
    for (VArchiver* reader = firstReader; reader; reader = reader->nextReader_)
        reader->forget(object);
}

bool VArchiver::mayTakeOver(const VObject* object)
{
    for (VArchiver* reader = firstReader; reader; reader = reader->nextReader_) {
        const VObjectIndex::Entry* entry = reader->index_.find(object);
        if (entry && entry->lastId != VObjectIndex::none && entry->madeAt == VObjectIndex::none) {
            reader->formatError();
            return false;
        }
    }
    return true;
}

bool VArchiver::holdLinks()
{
    if (mode_ != Mode::Read || holdingLinks_)
        return false;
    holdingLinks_ = true;
    return true;
}

void VArchiver::acceptLinks()
{
    holdingLinks_ = false;
    // Made in the order asked for; a link made may ask for more (made at once now,
    // unless another stream holds its links), and may destroy nothing.
    std::vector<Link> links = std::move(links_);
    clearLinks();
    for (Link& link : links)
        if (link.make)
            link.make();
}

void VArchiver::dropLinks()
{
    clearLinks();
}

void VArchiver::clearLinks()
{
    holdingLinks_ = false;
    links_.clear();
    linksWaiting_ = 0;
    linkIndex_.clear();
    index_.forEach([](VObjectIndex::Entry& entry) { LinkIndex::drop(entry); });
    found_.clear();
}

void VArchiver::dropLink(Link& link)
{
    if (!link.requester && !link.other && !link.callee && !link.make)
        return;
    link = Link{};
    --linksWaiting_;
}

bool VArchiver::linksHeld()
{
    for (VArchiver* reader = firstReader; reader; reader = reader->nextReader_)
        if (reader->holdingLinks_)
            return true;
    return false;
}

bool VArchiver::linkWhenAccepted(const VObject* requester, const VObject* other, std::function<void()> link)
{
    for (VArchiver* reader = firstReader; reader; reader = reader->nextReader_)
        if (reader->holdingLinks_) {
            reader->pushLink({requester, other, std::move(link)});
            return false;
        }
    if (link)
        link();
    return true;
}

bool VArchiver::linkCallbackWhenAccepted(const void* callee, const VObject* other, int kind,
                                         std::function<void()> link)
{
    for (VArchiver* reader = firstReader; reader; reader = reader->nextReader_)
        if (reader->holdingLinks_) {
            reader->pushLink({nullptr, other, std::move(link), callee});
            if (other)
                reader->index_.insert(other).unheard |= LinkIndex::bit(kind);
            return false;
        }
    if (link)
        link();
    return true;
}

void VArchiver::noticeWhenAccepted(const VObject* object, int kind, std::function<void()> notice)
{
    for (VArchiver* reader = firstReader; reader; reader = reader->nextReader_)
        if (reader->holdingLinks_) {
            VObjectIndex::Entry* entry = object ? reader->index_.find(object) : nullptr;
            if (entry && (entry->unheard & LinkIndex::bit(kind)) != 0) {
                entry->unheard &= ~LinkIndex::bit(kind);
                reader->pushLink({object, object, std::move(notice), nullptr});
            }
            return;
        }
}

void VArchiver::pushLink(Link link)
{
    const auto number = static_cast<std::uint32_t>(links_.size());
    const void* requester = link.requester;
    const void* other = link.other;
    const void* callee = link.callee;
    if (requester)
        linkIndex_.add(index_.insert(VObjectIndex::key(requester)), number);
    if (other && other != requester)
        linkIndex_.add(index_.insert(VObjectIndex::key(other)), number);
    if (callee && callee != requester && callee != other)
        linkIndex_.add(index_.insert(VObjectIndex::key(callee)), number);
    links_.push_back(std::move(link));
    ++linksWaiting_;
}

void VArchiver::objectGoing(const VObject* object)
{
    for (VArchiver* reader = firstReader; reader; reader = reader->nextReader_)
        if (!reader->links_.empty())
            reader->going(object);
}

void VArchiver::going(const VObject* object)
{
    VObjectIndex::Entry* entry = index_.find(object);
    if (!entry || !entry->hasLinks())
        return;
    // What waits to hear this object's lists joins now (below) or goes with it.
    entry->unheard = 0;
    // Taken out while it is walked: a going inside it finds its own.
    std::vector<std::uint32_t> found = std::move(found_);
    linkIndex_.linksOf(*entry, found);
    const void* address = object;
    std::vector<std::function<void()>> made;
    for (std::uint32_t number : found) {
        Link& link = links_[number];
        if (link.requester == object || (link.callee && link.callee == address)) {
            dropLink(link);
        } else if (link.callee && link.other == object) {
            made.push_back(std::move(link.make));
            dropLink(link);
        }
    }
    found_ = std::move(found);
    for (auto& make : made)
        if (make)
            make();
}

void VArchiver::forget(const VObject* object)
{
    // One look-up finds both what the stream handed out and the links that name the
    // object: most objects destroyed during a read are neither.
    VObjectIndex::Entry* entry = index_.find(object);
    if (!entry || !entry->known())
        return;
    // A link waiting for the file's acceptance goes with either of its sides.
    if (entry->hasLinks()) {
        std::vector<std::uint32_t> found = std::move(found_);
        linkIndex_.linksOf(*entry, found);
        LinkIndex::drop(*entry);
        for (std::uint32_t number : found)
            dropLink(links_[number]);
        found_ = std::move(found);
    }
    // No longer the stream's to hand out or to release (its place in the list stays,
    // as none, so positions in it keep their meaning).
    if (entry->madeAt != VObjectIndex::none) {
        created_[entry->madeAt] = nullptr;
        entry->madeAt = VObjectIndex::none;
    }
    for (std::uint32_t id = entry->lastId; id != VObjectIndex::none; id = readObjects_[id].previousId) {
        readObjects_[id].object = nullptr;
        readObjects_[id].forgotten = id >= acceptedObjects_;
    }
    entry->lastId = VObjectIndex::none;
}

void VArchiver::fail(VArchiveError error)
{
    if (error_)
        return;
    error_ = std::move(error);
    if (mode_ != Mode::Read)
        return;
    const std::lock_guard<std::mutex> lock(failPlacesMutex);
    failPlaces()[this] = readingPlace();
}

std::u16string VArchiver::readingPlace() const
{
    // The innermost record being read that has its object, and the byte of the stream.
    std::u16string place;
    for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame)
        if (frame->object) {
            place = u"in the record of ";
            for (const char* c = frame->object->iam()->name(); *c; ++c)
                place.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
            place += u", ";
            break;
        }
    const std::string at = std::to_string(pos_);
    place += u"at byte ";
    place.append(at.begin(), at.end());
    return place;
}

std::u16string archiveFailPlace(const VArchiver& archiver)
{
    const std::lock_guard<std::mutex> lock(failPlacesMutex);
    const auto it = failPlaces().find(&archiver);
    return it == failPlaces().end() ? std::u16string() : it->second;
}

void VArchiver::formatError()
{
    fail(formatErrorStatus());
}

bool VArchiver::refuseWhole(std::u16string_view reason)
{
    if (!error_)
        error_ = {fileFormatError, formatErrorStatus().text + u": " + std::u16string(reason)};
    return false;
}

std::u16string VArchiver::invalidVersionText(const char* className)
{
    std::u16string text = u"Invalid version of object ";
    for (const char* c = className; c && *c; ++c)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    text += u".";
    return text;
}

VArchiveError VArchiver::refuseVersion(const VClass& cls)
{
    // A record already refused (a base part refused first) is reported once.
    if (isRefused())
        return {};
    if (mode_ == Mode::Read && !frames_.empty() && frames_.back().whole) {
        formatError();
        return {};
    }
    VArchiveError refusal{1, invalidVersionText(cls.name())};
    if (mode_ == Mode::Read && !frames_.empty())
        frames_.back().refused = true;
    refusals_.push_back(refusal);
    return refusal;
}

void VArchiver::requireWholeRecord()
{
    if (mode_ == Mode::Read && !frames_.empty())
        frames_.back().whole = true;
}

void VArchiver::stopRecord()
{
    if (mode_ == Mode::Read && !frames_.empty())
        frames_.back().stopped = true;
}

bool VArchiver::isRefused() const
{
    return !frames_.empty() && frames_.back().refused;
}

void VArchiver::pushFrame(const Frame& frame)
{
    frames_.push_back(frame);
    end_ = frame.end;
}

void VArchiver::popFrame()
{
    frames_.pop_back();
    end_ = frames_.empty() ? bytes_.size() : frames_.back().end;
}
