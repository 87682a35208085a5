#include "platform/winkit/VArchiver.h"

#include "platform/winkit/ArchivePlace.h"
#include "platform/winkit/FileReplace.h"
#include "platform/winkit/LocalFileName.h"
#include "platform/winkit/VClass.h"
#include "platform/winkit/VObject.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <limits>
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
std::uint32_t crc32(const char* data, std::size_t size)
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
    std::uint32_t c = 0xFFFFFFFFu;
    for (; size >= 8; size -= 8, p += 8) {
        const std::uint32_t low = c ^ (static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                       (static_cast<std::uint32_t>(p[2]) << 16) |
                                       (static_cast<std::uint32_t>(p[3]) << 24));
        c = tables[7][low & 0xFFu] ^ tables[6][(low >> 8) & 0xFFu] ^ tables[5][(low >> 16) & 0xFFu] ^
            tables[4][low >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
    }
    for (; size > 0; --size, ++p)
        c = tables[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The streams being read on this thread, linked through each one's nextReader_: an
// object destroyed while one of them is read is forgotten by it. A plain pointer, so
// that objects destroyed as the program ends find it still there.
thread_local VArchiver* firstReader = nullptr;

// Item tags.
constexpr std::uint8_t tagLong = 'L';
constexpr std::uint8_t tagDouble = 'D';
constexpr std::uint8_t tagString = 'S';
constexpr std::uint8_t tagNull = 'N';
constexpr std::uint8_t tagReference = 'R';
constexpr std::uint8_t tagNewClass = 'C'; // object of a class not yet in the stream
constexpr std::uint8_t tagObject = 'O';   // object of a class already in the stream

constexpr std::size_t maxClassName = 255;
// The most objects a reader makes room for before it reads any.
constexpr std::size_t maxReservedObjects = std::size_t{1} << 16;

// Little-endian numbers at p (the caller has checked that the bytes are there).
std::uint32_t loadU32(const char* at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t loadU64(const char* at)
{
    return static_cast<std::uint64_t>(loadU32(at)) | (static_cast<std::uint64_t>(loadU32(at + 4)) << 32);
}

VArchiveError formatErrorStatus()
{
    return {VArchiver::fileFormatError, u"File format error"};
}

bool validClassName(std::string_view name)
{
    if (name.empty() || name.size() > maxClassName)
        return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
        if (!ok)
            return false;
    }
    return true;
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
    readClasses_.clear();
    frames_.clear();
    created_.clear();
    index_.clear();
    end_ = 0;
    formatVersion_ = 0;
    sealed_ = false;
}

void VArchiver::openBufferForWrite(bool sealed)
{
    reset();
    mode_ = Mode::Write;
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
    if (bytes_.size() < headerSize || std::memcmp(bytes_.data(), magic, sizeof magic) != 0) {
        formatError();
        return false;
    }
    pos_ = sizeof magic;
    formatVersion_ = readU32();
    if (formatVersion_ == sealedFormat) {
        // The checksum covers every byte before it; the items end where it begins.
        if (bytes_.size() < headerSize + checksumSize) {
            formatError();
            return false;
        }
        const std::size_t itemsEnd = bytes_.size() - checksumSize;
        std::uint32_t stored = 0;
        for (std::size_t i = 0; i < checksumSize; ++i)
            stored |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[itemsEnd + i])) << (8 * i);
        if (stored != crc32(bytes_.data(), itemsEnd)) {
            formatError();
            return false;
        }
        bytes_.resize(itemsEnd);
        end_ = itemsEnd;
    } else if (formatVersion_ != unsealedFormat) {
        formatError();
        return false;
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
    const std::string name = LocalFileName::bytes(path.str());
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refuse({openFileError, u"Error Opening File"});
    struct FdCloser
    {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        return refuse({openFileError, u"Error Opening File"});
    if (!S_ISREG(info.st_mode))
        return refuse({1, path.str() + u" is not a configuration file: only regular files can be opened."});
    // The limit counts the bytes read, not the size the file claims.
    std::string data;
    data.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(info.st_size, 0)), maxFileSize) + 1);
    char chunk[65536];
    for (;;) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse({openFileError, u"Error Opening File"});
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
    if (mode_ == Mode::Write && result)
        seal();
    // A write into the buffer alone (no path) ends here; a file write with no
    // name was refused when it was opened.
    if (mode_ == Mode::Write && result && !path_.isEmpty()) {
        const std::u16string reason = FileReplace::write(path_, bytes_);
        if (!reason.empty()) {
            error_ = {1, u"Error writing file " + path_.str() + u": " + reason + u"."};
            result = false;
        }
    }
    unregisterReader();
    mode_ = Mode::Closed;
    writtenObjects_.clear();
    writtenClasses_.clear();
    readObjects_.clear();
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
std::unordered_set<const VObject*>& objectsInCharge()
{
    static std::unordered_set<const VObject*> inCharge;
    return inCharge;
}
} // namespace

bool VArchiver::takeCharge(const VObject* object)
{
    return object && mayTakeOver(object) && objectsInCharge().insert(object).second;
}

void VArchiver::releaseCharge(const VObject* object)
{
    objectsInCharge().erase(object);
}

bool VArchiver::isInCharge(const VObject* object)
{
    return objectsInCharge().count(object) != 0;
}

void VArchiver::objectGone(const VObject* object)
{
    if (auto& inCharge = objectsInCharge(); !inCharge.empty())
        inCharge.erase(object);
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

void VArchiver::forget(const VObject* object)
{
    VObjectIndex::Entry* entry = index_.find(object);
    if (!entry || !entry->known())
        return;
    // No longer the stream's to hand out or to release (its place in the list stays,
    // as none, so positions in it keep their meaning).
    if (entry->madeAt != VObjectIndex::none) {
        created_[entry->madeAt] = nullptr;
        entry->madeAt = VObjectIndex::none;
    }
    for (std::uint32_t id = entry->lastId; id != VObjectIndex::none; id = readObjects_[id].previousId) {
        readObjects_[id].object = nullptr;
        readObjects_[id].forgotten = true;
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
    // Where reading stopped: the innermost record being read that has its object, and
    // the byte of the stream.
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
    const std::lock_guard<std::mutex> lock(failPlacesMutex);
    failPlaces()[this] = std::move(place);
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

// ---- writing ----

void VArchiver::writeByte(std::uint8_t b)
{
    bytes_.push_back(static_cast<char>(b));
}

void VArchiver::writeU16(std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    bytes_.append(b, sizeof b);
}

void VArchiver::writeU32(std::uint32_t v)
{
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    bytes_.append(b, sizeof b);
}

void VArchiver::writeU64(std::uint64_t v)
{
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    bytes_.append(b, sizeof b);
}

void VArchiver::putLong(long value)
{
    if (mode_ != Mode::Write || !ok())
        return;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        fail({1, u"A value does not fit the configuration file."});
        return;
    }
    writeByte(tagLong);
    writeU32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
}

void VArchiver::putDouble(double value)
{
    if (mode_ != Mode::Write || !ok())
        return;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeByte(tagDouble);
    writeU64(bits);
}

void VArchiver::putString(std::u16string_view value)
{
    if (mode_ != Mode::Write || !ok())
        return;
    if (value.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        fail({1, u"A value does not fit the configuration file."});
        return;
    }
    writeByte(tagString);
    writeU32(static_cast<std::uint32_t>(value.size()));
    for (char16_t c : value)
        writeU16(static_cast<std::uint16_t>(c));
}

void VArchiver::putObject(VObject* object, int fullCopy)
{
    if (mode_ != Mode::Write || !ok())
        return;
    if (!object) {
        writeByte(tagNull);
        return;
    }
    if (!fullCopy) {
        auto known = writtenObjects_.find(object);
        if (known != writtenObjects_.end()) {
            writeByte(tagReference);
            writeU32(known->second);
            return;
        }
    }
    // The reader follows objects only so deep; an object that writes itself in full
    // inside its own record would never end.
    if (writeDepth_ >= maxDepth) {
        fail({1, u"The objects nest too deeply for the configuration file."});
        return;
    }
    const VClass* cls = object->iam();
    auto knownClass = writtenClasses_.find(cls);
    if (knownClass != writtenClasses_.end()) {
        writeByte(tagObject);
        writeU32(knownClass->second);
    } else {
        std::string_view name = cls->name();
        if (!validClassName(name)) {
            fail({1, u"A class name does not fit the configuration file."});
            return;
        }
        auto index = static_cast<std::uint32_t>(writtenClasses_.size());
        writtenClasses_.emplace(cls, index);
        writeByte(tagNewClass);
        writeByte(static_cast<std::uint8_t>(name.size()));
        bytes_.append(name);
    }
    // The object is known before its record is written, so a reference back to it
    // from inside the record (its parts naming their owner) is written as a reference.
    writtenObjects_[object] = nextObjectId_++;
    std::size_t lengthAt = bytes_.size();
    writeU32(0);
    ++writeDepth_;
    object->putTo(*this);
    --writeDepth_;
    std::size_t length = bytes_.size() - lengthAt - 4;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        fail({1, u"A value does not fit the configuration file."});
        return;
    }
    for (int i = 0; i < 4; ++i)
        bytes_[lengthAt + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(length) >> (8 * i));
}

// ---- reading ----

std::uint32_t VArchiver::readU32()
{
    const std::uint32_t v = loadU32(bytes_.data() + pos_);
    pos_ += 4;
    return v;
}

std::uint64_t VArchiver::readU64()
{
    const std::uint64_t v = loadU64(bytes_.data() + pos_);
    pos_ += 8;
    return v;
}

bool VArchiver::expectItem(std::uint8_t tag, std::size_t n)
{
    // One check covers the tag and the item's fixed part: a short record fails as a
    // wrong tag would.
    if (!readable() || !need(1 + n))
        return false;
    if (static_cast<std::uint8_t>(bytes_[pos_]) != tag) {
        formatError();
        return false;
    }
    ++pos_;
    return true;
}

long VArchiver::getLong()
{
    if (!expectItem(tagLong, 4))
        return 0;
    return static_cast<std::int32_t>(readU32());
}

long VArchiver::getCount()
{
    long count = getLong();
    if (!ok() || isRefused())
        return 0;
    // Every item takes at least one byte, so a true count cannot exceed the bytes left.
    if (count < 0 || static_cast<std::size_t>(count) > limit() - pos_) {
        formatError();
        return 0;
    }
    return count;
}

double VArchiver::getDouble()
{
    if (!expectItem(tagDouble, 8))
        return 0.0;
    std::uint64_t bits = readU64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::u16string VArchiver::getString()
{
    if (!expectItem(tagString, 4))
        return {};
    std::uint32_t length = readU32();
    if (!need(static_cast<std::size_t>(length) * 2))
        return {};
    std::u16string s(length, u'\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(s.data(), bytes_.data() + pos_, static_cast<std::size_t>(length) * 2);
    } else {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + pos_);
        for (std::uint32_t i = 0; i < length; ++i)
            s[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
    }
    pos_ += static_cast<std::size_t>(length) * 2;
    return s;
}

VArchiver::ReferenceZone::ReferenceZone(VArchiver& archiver, const VClass& refused, Scope scope)
    : archiver_(archiver), previousClass_(archiver.zoneRefused_), previousDepth_(archiver.zoneDepth_)
{
    archiver_.zoneRefused_ = &refused;
    archiver_.zoneDepth_ = archiver_.frames_.size();
    if (scope == ThisRecord && archiver_.zoneDepth_ > 0)
        --archiver_.zoneDepth_;
}

VArchiver::ReferenceZone::~ReferenceZone()
{
    archiver_.zoneRefused_ = previousClass_;
    archiver_.zoneDepth_ = previousDepth_;
}

VObject* VArchiver::getObject(VObject* target)
{
    return readObject(target, nullptr);
}

VObject* VArchiver::getObjectOf(const VClass& expected)
{
    return readObject(nullptr, &expected);
}

VObject* VArchiver::getReference(const VClass* expected)
{
    return readObject(nullptr, expected, true);
}

VObject* VArchiver::getOwner(const VClass& expected)
{
    bool held = false;
    for (const Frame& frame : frames_)
        held = held || (frame.object && frame.object != frames_.back().object && frame.object->isA(&expected));
    if (!held)
        return readObject(nullptr, &expected);
    VObject* owner = readObject(nullptr, &expected, true);
    if (!owner)
        return nullptr;
    // The record being read is the last frame; its holders stand before it.
    for (std::size_t i = frames_.size(); i-- > 0;) {
        if (frames_[i].object == owner && i + 1 < frames_.size())
            return owner;
    }
    formatError();
    return nullptr;
}

VObject* VArchiver::readObject(VObject* target, const VClass* expected, bool referenceOnly)
{
    if (!readable() || !need(1))
        return nullptr;
    std::uint8_t tag = readByte();
    // A place that only names objects stored elsewhere takes no object in full.
    if (referenceOnly && tag != tagNull && tag != tagReference) {
        formatError();
        return nullptr;
    }
    // A member is stored in full where its holder writes it: a reference to an object
    // of another class there would leave the member unread and shift the numbers of
    // every later object. (A check mark is a reference to a member of the member's
    // own class.)
    if (target && tag == tagReference && need(4)) {
        const std::uint32_t id = loadU32(bytes_.data() + pos_);
        if (id < readObjects_.size() && readObjects_[id].object && readObjects_[id].object->iam() != target->iam()) {
            formatError();
            return nullptr;
        }
    }
    switch (tag) {
    case tagNull:
        return nullptr;
    case tagReference: {
        if (!need(4))
            return nullptr;
        std::uint32_t id = readU32();
        // A reference to an object that is gone (a refused record's) is damage too.
        if (id >= readObjects_.size() || readObjects_[id].forgotten) {
            formatError();
            return nullptr;
        }
        VObject* object = readObjects_[id].object;
        if (object && expected && !object->isA(expected)) {
            formatError();
            return nullptr;
        }
        return object;
    }
    case tagNewClass: {
        if (!need(1))
            return nullptr;
        std::size_t length = readByte();
        if (!need(length))
            return nullptr;
        std::string_view name(bytes_.data() + pos_, length);
        pos_ += length;
        const VClass* cls = validClassName(name) ? VClass::find(name) : nullptr;
        if (!cls) {
            formatError();
            return nullptr;
        }
        readClasses_.push_back(cls);
        return readObjectBody(cls, target, expected);
    }
    case tagObject: {
        if (!need(4))
            return nullptr;
        std::uint32_t index = readU32();
        if (index >= readClasses_.size() || !readClasses_[index]) {
            formatError();
            return nullptr;
        }
        return readObjectBody(readClasses_[index], target, expected);
    }
    default:
        formatError();
        return nullptr;
    }
}

VObject* VArchiver::readObjectBody(const VClass* cls, VObject* target, const VClass* expected)
{
    if (!need(4))
        return nullptr;
    std::uint32_t length = readU32();
    if (!need(length))
        return nullptr;
    if (frames_.size() >= static_cast<std::size_t>(maxDepth)) {
        formatError();
        return nullptr;
    }
    // A class the place does not hold is not made at all.
    if (expected && !cls->isA(expected)) {
        formatError();
        return nullptr;
    }
    // Inside a reference zone, deeper than the zone's own record.
    if (!target && zoneRefused_ && frames_.size() > zoneDepth_ && cls->isA(zoneRefused_)) {
        formatError();
        return nullptr;
    }
    VObject* object = target;
    if (target) {
        // Only the stored class's own getFrom reads its record.
        if (target->iam() != cls) {
            formatError();
            return nullptr;
        }
    } else {
        object = cls->construct();
        if (!object) {
            formatError();
            return nullptr;
        }
    }
    // Known before its record is read: the record may refer back to it.
    const auto id = static_cast<std::uint32_t>(readObjects_.size());
    VObjectIndex::Entry& entry = index_.insert(object);
    if (!target) {
        entry.madeAt = static_cast<std::uint32_t>(created_.size());
        created_.push_back(object);
    }
    readObjects_.push_back({object, entry.lastId, false});
    entry.lastId = id;
    std::size_t end = pos_ + length;
    pushFrame({end, false, object, !frames_.empty() && frames_.back().whole});
    object->getFrom(*this);
    popFrame();
    // An object destroyed while its own record was read is not handed out.
    if (readObjects_[id].forgotten) {
        formatError();
        return nullptr;
    }
    // What the class did not read (a refused version, fields of a newer writer) is
    // skipped, so the next item is read from its own start.
    if (ok())
        skipItems(end, static_cast<int>(frames_.size()) + 1);
    return object;
}

void VArchiver::skipItems(std::size_t end, int depth)
{
    // The skipped items are walked, not jumped over: objects and classes first
    // written inside them take numbers that later references count on. Their
    // objects are not made; a later reference to one gives none.
    while (ok() && pos_ < end) {
        auto left = [&] { return end - pos_; };
        std::uint8_t tag = readByte();
        std::size_t length = 0;
        switch (tag) {
        case tagLong:
            length = 4;
            break;
        case tagDouble:
            length = 8;
            break;
        case tagNull:
            break;
        case tagReference:
            if (left() < 4 || readU32() >= readObjects_.size()) {
                formatError();
                return;
            }
            break;
        case tagString:
            if (left() < 4) {
                formatError();
                return;
            }
            length = static_cast<std::size_t>(readU32()) * 2;
            break;
        case tagNewClass:
        case tagObject: {
            if (tag == tagNewClass) {
                std::size_t nameLength = left() >= 1 ? readByte() : 0;
                if (nameLength == 0 || left() < nameLength) {
                    formatError();
                    return;
                }
                std::string_view name(bytes_.data() + pos_, nameLength);
                pos_ += nameLength;
                if (!validClassName(name)) {
                    formatError();
                    return;
                }
                // A class this program does not know may be skipped; it cannot be made.
                readClasses_.push_back(VClass::find(name));
            } else if (left() < 4 || readU32() >= readClasses_.size()) {
                formatError();
                return;
            }
            if (left() < 4 || depth >= maxDepth) {
                formatError();
                return;
            }
            std::size_t recordLength = readU32();
            if (left() < recordLength) {
                formatError();
                return;
            }
            readObjects_.push_back({});
            std::size_t recordEnd = pos_ + recordLength;
            skipItems(recordEnd, depth + 1);
            continue;
        }
        default:
            formatError();
            return;
        }
        if (left() < length) {
            formatError();
            return;
        }
        pos_ += length;
    }
}
