#pragma once
// AddressTable: entries found by an address, in an open-addressing table (linear
// probing, at most half full) that allocates nothing per entry, so that looking an
// address up stays cheap however often it is done (every object destroyed while a
// stream is read asks the streams being read).
//
// `Entry` holds its address in the member `Key` and tells by known() whether it still
// holds anything: an entry that does not keeps its slot and reads as empty (an object
// made later at the same address takes the slot again), and is dropped when the table
// is rebuilt, at the size of what it still holds.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

template <class Entry, auto Key>
class AddressTable
{
public:
    using Address = std::remove_cvref_t<decltype(std::declval<Entry&>().*Key)>;

    // Room for `entries` entries without growing.
    void reserve(std::size_t entries)
    {
        // At most half full: probes stay short.
        const std::size_t wanted = std::bit_ceil(std::max(entries * 2, minimumSlots));
        if (wanted > slots_.size())
            rebuild(wanted);
    }
    // Forgets everything and gives the memory back.
    void clear()
    {
        std::vector<Entry>().swap(slots_);
        used_ = 0;
        mask_ = 0;
        shift_ = 64;
    }

    // The address's entry, or none when the address was never entered.
    Entry* find(Address address)
    {
        if (slots_.empty())
            return nullptr;
        for (std::size_t i = slotOf(address);; i = (i + 1) & mask_) {
            Entry& e = slots_[i];
            if (e.*Key == address)
                return &e;
            if (!(e.*Key))
                return nullptr;
        }
    }
    const Entry* find(Address address) const { return const_cast<AddressTable*>(this)->find(address); }

    // Calls `f` with every entry that holds an address (known or not).
    template <class F>
    void forEach(F&& f)
    {
        for (Entry& e : slots_)
            if (e.*Key)
                f(e);
    }

    // The address's entry, entered empty when it was not there.
    Entry& insert(Address address)
    {
        if ((used_ + 1) * 2 > slots_.size()) {
            // Sized by what the table still holds: a table that lives on while addresses
            // come and go does not grow for the slots of entries that hold nothing.
            std::size_t held = 0;
            for (const Entry& e : slots_)
                held += (e.*Key) && e.known() ? 1 : 0;
            rebuild(std::bit_ceil(std::max((held + 1) * 2, minimumSlots)));
        }
        std::size_t i = slotOf(address);
        for (;; i = (i + 1) & mask_) {
            Entry& e = slots_[i];
            if (e.*Key == address)
                return e;
            if (!(e.*Key))
                break;
        }
        ++used_;
        slots_[i].*Key = address;
        return slots_[i];
    }

private:
    static constexpr std::size_t minimumSlots = 64;

    std::size_t slotOf(Address address) const
    {
        // Fibonacci hashing of the address: the top bits of the product spread
        // addresses that differ only in their low bits (neighbouring allocations).
        const auto key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void rebuild(std::size_t slotCount)
    {
        std::vector<Entry> old;
        old.swap(slots_);
        slots_.assign(slotCount, Entry{});
        mask_ = slotCount - 1;
        shift_ = static_cast<unsigned>(64 - std::countr_zero(slotCount));
        used_ = 0;
        for (const Entry& e : old) {
            // Entries that hold nothing any more are dropped on the way.
            if (!(e.*Key) || !e.known())
                continue;
            std::size_t i = slotOf(e.*Key);
            while (slots_[i].*Key)
                i = (i + 1) & mask_;
            slots_[i] = e;
            ++used_;
        }
    }

    std::vector<Entry> slots_;
    std::size_t used_ = 0;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
};
