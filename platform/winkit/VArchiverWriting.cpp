// The archiver's writing: the items of a stream (numbers, strings, objects and the
// references between them) in the order the records put them.

#include "platform/winkit/VArchiver.h"

#include "platform/winkit/VArchiverItems.h"
#include "platform/winkit/VClass.h"
#include "platform/winkit/VObject.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

using namespace archive_items;

namespace {

// An item's tag and its fixed part, gathered and appended at once (little-endian).
template <std::size_t N>
struct ItemBytes
{
    char bytes[N];
    std::size_t size = 0;

    ItemBytes() = default;
    explicit ItemBytes(std::uint8_t tag) { bytes[size++] = static_cast<char>(tag); }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[size++] = static_cast<char>(v >> (8 * i));
    }
    void u64(std::uint64_t v)
    {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
};

} // namespace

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
    ItemBytes<4> b;
    b.u32(v);
    bytes_.append(b.bytes, b.size);
}

void VArchiver::writeU64(std::uint64_t v)
{
    ItemBytes<8> b;
    b.u64(v);
    bytes_.append(b.bytes, b.size);
}

void VArchiver::putLong(long value)
{
    if (mode_ != Mode::Write || !ok())
        return;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        fail({1, u"A value does not fit the configuration file."});
        return;
    }
    ItemBytes<5> item(tagLong);
    item.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    bytes_.append(item.bytes, item.size);
}

void VArchiver::putDouble(double value)
{
    if (mode_ != Mode::Write || !ok())
        return;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    ItemBytes<9> item(tagDouble);
    item.u64(bits);
    bytes_.append(item.bytes, item.size);
}

void VArchiver::putString(std::u16string_view value)
{
    if (mode_ != Mode::Write || !ok())
        return;
    if (value.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        fail({1, u"A value does not fit the configuration file."});
        return;
    }
    ItemBytes<5> item(tagString);
    item.u32(static_cast<std::uint32_t>(value.size()));
    bytes_.append(item.bytes, item.size);
    if constexpr (std::endian::native == std::endian::little) {
        bytes_.append(reinterpret_cast<const char*>(value.data()), value.size() * 2);
    } else {
        for (char16_t c : value)
            writeU16(static_cast<std::uint16_t>(c));
    }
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
        const WrittenObject* known = writtenObjects_.find(object);
        if (known && known->known()) {
            ItemBytes<5> item(tagReference);
            item.u32(known->id);
            bytes_.append(item.bytes, item.size);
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
        // The class's number, and room for the record's length (filled in below).
        ItemBytes<9> item(tagObject);
        item.u32(knownClass->second);
        item.u32(0);
        bytes_.append(item.bytes, item.size);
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
        writeU32(0);
    }
    // The object is known before its record is written, so a reference back to it
    // from inside the record (its parts naming their owner) is written as a reference.
    writtenObjects_.insert(object).id = nextObjectId_++;
    const std::size_t lengthAt = bytes_.size() - 4;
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
