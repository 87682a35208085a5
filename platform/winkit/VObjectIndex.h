#pragma once
// VObjectIndex: what a stream being read knows of each object it handed out, found
// by the object's address: the newest number the object took in the stream and its
// place among the objects the stream made. An open-addressing table (linear probing,
// at most half full) that allocates nothing per object, so that reading an object
// and destroying one (every destruction asks the streams being read) stay cheap.
//
// An object the stream no longer knows keeps its slot with both fields cleared,
// which reads as absent; an object made later at the same address takes the slot
// again.

#include <cstddef>
#include <cstdint>
#include <vector>

class VObject;

class VObjectIndex
{
public:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    struct Entry
    {
        const VObject* object = nullptr; // none: a free slot
        std::uint32_t lastId = none;     // the newest object number it took
        std::uint32_t madeAt = none;     // its place among the objects the stream made
        bool known() const { return lastId != none || madeAt != none; }
    };

    // Room for `objects` objects without growing.
    void reserve(std::size_t objects);
    // Forgets everything and gives the memory back.
    void clear();

    // The object's entry, or none when the object was never entered.
    Entry* find(const VObject* object)
    {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = slotOf(object);; i = (i + 1) & mask_) {
            Entry& e = slots_[i];
            if (e.object == object)
                return &e;
            if (!e.object)
                return nullptr;
        }
    }
    const Entry* find(const VObject* object) const { return const_cast<VObjectIndex*>(this)->find(object); }

    // The object's entry, entered with both fields cleared when it was not there.
    Entry& insert(const VObject* object);

private:
    std::size_t slotOf(const VObject* object) const
    {
        // Fibonacci hashing of the address: the top bits of the product spread
        // addresses that differ only in their low bits (neighbouring allocations).
        const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void rebuild(std::size_t slotCount);

    std::vector<Entry> slots_;
    std::size_t used_ = 0;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
};
