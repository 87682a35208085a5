#pragma once
// VObjectIndex: what a stream being read knows of each object it handed out, found
// by the object's address: the newest number the object took in the stream and its
// place among the objects the stream made (an AddressTable: nothing is allocated per
// object, so that reading an object and destroying one stay cheap).
//
// An object the stream no longer knows keeps its slot with both fields cleared,
// which reads as absent; an object made later at the same address takes the slot
// again.

#include "platform/winkit/AddressTable.h"

#include <cstdint>

class VObject;

struct VObjectIndexEntry
{
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    const VObject* object = nullptr; // none: a free slot
    std::uint32_t lastId = none;     // the newest object number it took
    std::uint32_t madeAt = none;     // its place among the objects the stream made
    bool known() const { return lastId != none || madeAt != none; }
};

class VObjectIndex : public AddressTable<VObjectIndexEntry, &VObjectIndexEntry::object>
{
public:
    static constexpr std::uint32_t none = VObjectIndexEntry::none;
    using Entry = VObjectIndexEntry;
};
