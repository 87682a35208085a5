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
            writeByte(tagReference);
            writeU32(known->id);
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
    writtenObjects_.insert(object).id = nextObjectId_++;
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
