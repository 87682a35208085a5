/*
 * Grows, fills and clears a hash table keyed by address, in which a collision moves on to the next
 * slot. Slot counts are powers of two, so mask_ wraps a probe round the end. At least half the
 * slots stay free, which is what ends every probe.
 */
#include "platform/winkit/VObjectIndex.h"

#include <algorithm>
#include <bit>

namespace {
constexpr std::size_t minimumSlots = 64;
}

void VObjectIndex::reserve(std::size_t objects)
{
    // At most half full: probes stay short.
    const std::size_t wanted = std::bit_ceil(std::max(objects * 2, minimumSlots));
    if (wanted > slots_.size())
        rebuild(wanted);
}

void VObjectIndex::clear()
{
    std::vector<Entry>().swap(slots_);
    used_ = 0;
    mask_ = 0;
    shift_ = 64;
}

VObjectIndex::Entry& VObjectIndex::insert(const VObject* object)
{
    // With 64 slots, the 33rd entry gives 66 and doubles the table. A rebuild moves entries, so
    // references from earlier calls then dangle.
    if ((used_ + 1) * 2 > slots_.size())
        rebuild(std::max(slots_.size() * 2, minimumSlots));
    std::size_t i = slotOf(object);
    for (;; i = (i + 1) & mask_) {
        Entry& e = slots_[i];
        if (e.object == object)
            return e;
        if (!e.object)
            break;
    }
    ++used_;
    slots_[i].object = object;
    return slots_[i];
}

void VObjectIndex::rebuild(std::size_t slotCount)
{
    std::vector<Entry> old;
    old.swap(slots_);
    slots_.assign(slotCount, Entry{});
    mask_ = slotCount - 1;
    // 64 slots give mask 63 and shift 58.
    shift_ = static_cast<unsigned>(64 - std::countr_zero(slotCount));
    used_ = 0;
    for (const Entry& e : old) {
        // Entries the stream no longer knows are dropped on the way.
        if (!e.object || !e.known())
            continue;
        std::size_t i = slotOf(e.object);
        while (slots_[i].object)
            i = (i + 1) & mask_;
        slots_[i] = e;
        ++used_;
    }
}
