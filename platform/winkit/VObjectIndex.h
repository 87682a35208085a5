#pragma once
// VObjectIndex: what a stream being read knows of each address, found by the address
// (an AddressTable: nothing is allocated per object, so that reading an object and
// destroying one stay cheap, and an object destroyed during a read is looked up once):
// for an object the stream handed out, the newest number it took in the stream and its
// place among the objects the stream made; for an address the stream's waiting links
// name (either side of a link, or the object its callback calls), the head of its chain
// of links (LinkIndex) and the callback lists callbacks wait to join (bits by kind).
//
// An address the stream no longer knows keeps its slot with every field cleared, which
// reads as absent; an object made later at the same address takes the slot again.

#include "platform/winkit/AddressTable.h"

#include <cstdint>

class VObject;

struct VObjectIndexEntry
{
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    const VObject* object = nullptr; // the address (never used as an object); none: a free slot
    std::uint32_t lastId = none;     // the newest object number it took
    std::uint32_t madeAt = none;     // its place among the objects the stream made
    std::uint32_t lastLink = none;   // the newest link chain node entered for it (LinkIndex)
    std::uint32_t unheard = 0;       // the callback lists (bits by kind) callbacks wait to join
    bool known() const { return lastId != none || madeAt != none || hasLinks(); }
    bool hasLinks() const { return lastLink != none || unheard != 0; }
};

class VObjectIndex : public AddressTable<VObjectIndexEntry, &VObjectIndexEntry::object>
{
public:
    static constexpr std::uint32_t none = VObjectIndexEntry::none;
    using Entry = VObjectIndexEntry;

    // The entry of an address a link names (not necessarily an object's).
    static const VObject* key(const void* address) { return static_cast<const VObject*>(address); }
};
