// The archiver's reading: the items of a stream checked against what each record
// asks for, objects made and numbered as they come, and what a record did not read
// skipped item by item.

#include "platform/winkit/VArchiver.h"

#include "platform/winkit/VArchiverItems.h"
#include "platform/winkit/VClass.h"
#include "platform/winkit/VObject.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

using namespace archive_items;

namespace {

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

} // namespace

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

long VArchiver::getCount(std::size_t itemBytes, long most)
{
    long count = getLong();
    if (!ok() || isRefused())
        return 0;
    // The items stand inside the record being read: a true count of them cannot exceed
    // what its bytes left can hold.
    const std::size_t end = frames_.empty() ? limit() : std::min(frames_.back().end, limit());
    const std::size_t left = end > pos_ ? end - pos_ : 0;
    if (count < 0 || count > most || static_cast<std::size_t>(count) > left / std::max<std::size_t>(itemBytes, 1)) {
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

VArchiver::ListItems::ListItems(VArchiver& archiver, const VClass& items) : archiver_(archiver)
{
    archiver_.nextListItems_ = &items;
    archiver_.nextListDepth_ = archiver_.frames_.size();
}

VArchiver::ListItems::~ListItems()
{
    archiver_.nextListItems_ = nullptr;
}

VArchiver::ReferenceZone::~ReferenceZone()
{
    archiver_.zoneRefused_ = previousClass_;
    archiver_.zoneDepth_ = previousDepth_;
}

namespace {

// An object whose record is still being read is only half made: a place that names
// an object (other than the owner of the record being read, VArchiver::getOwner)
// takes only objects read whole; `refuse` stops the stream otherwise.
template <class Frames, class Refuse>
VObject* readWhole(VObject* object, const Frames& frames, Refuse refuse)
{
    if (object && std::any_of(frames.begin(), frames.end(), [object](const auto& f) { return f.object == object; })) {
        refuse();
        return nullptr;
    }
    return object;
}

} // namespace

VObject* VArchiver::getObject(VObject* target)
{
    return readWhole(readObject(target, nullptr), frames_, [this] { formatError(); });
}

VObject* VArchiver::getObjectOf(const VClass& expected)
{
    return readWhole(readObject(nullptr, &expected), frames_, [this] { formatError(); });
}

VObject* VArchiver::getReference(const VClass* expected)
{
    return readWhole(readObject(nullptr, expected, true), frames_, [this] { formatError(); });
}

VObject* VArchiver::getOwner(const VClass& expected)
{
    bool held = false;
    for (const Frame& frame : frames_)
        held = held || (frame.object && frame.object != frames_.back().object && frame.object->isA(&expected));
    if (!held)
        return readWhole(readObject(nullptr, &expected), frames_, [this] { formatError(); });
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
    Frame frame{end, false, object, !frames_.empty() && frames_.back().whole};
    if (nextListItems_ && frames_.size() == nextListDepth_) {
        // Only the record that opens at the place takes the place's item class.
        frame.items = nextListItems_;
        nextListItems_ = nullptr;
    }
    pushFrame(frame);
    object->getFrom(*this);
    // A record is read to its end unless its class refused its version or stopped on
    // purpose: bytes left over mean the record says more than its reader took (a count
    // lowered with the record's length kept), which is damage, named here while the
    // record is still the one being read.
    if (ok() && pos_ < end && !frames_.back().refused && !frames_.back().stopped)
        formatError();
    popFrame();
    // An object destroyed while its own record was read is not handed out.
    if (readObjects_[id].forgotten) {
        formatError();
        return nullptr;
    }
    // What the class did not read (a refused version, a record its reader stopped) is
    // skipped, so the next item is read from its own start.
    if (ok())
        skipItems(end, static_cast<int>(frames_.size()) + 1);
    return object;
}

VArchiveError VArchiver::checkStream(std::string_view bytes)
{
    VArchiver walk;
    const bool opened = walk.openBufferForRead(bytes);
    if (opened)
        walk.skipItems(walk.end_, 0, true);
    VArchiveError error = walk.error();
    if (error && opened) {
        // Where the walk stopped, for the message (a stream refused whole has no place).
        const std::u16string place = walk.readingPlace();
        error.text += u" (" + place + u")";
    }
    walk.close();
    return error;
}

void VArchiver::skipItems(std::size_t end, int depth, bool madeOnly)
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
                const VClass* cls = VClass::find(name);
                if (madeOnly && (!cls || !cls->canConstruct())) {
                    formatError();
                    return;
                }
                readClasses_.push_back(cls);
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
            skipItems(recordEnd, depth + 1, madeOnly);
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
