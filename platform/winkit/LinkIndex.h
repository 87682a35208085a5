#pragma once
// LinkIndex: the links a stream being read holds, found by the addresses they name
// (either side of a link, or the object its callback calls), and the callback lists of
// each address that callbacks wait to join (kinds 0 to 31, as bits). An object that
// goes or is destroyed while the file is read finds its own links at once, however
// many other links wait: the cost of its going follows its own links, not all of them.
//
// The addresses stand in an AddressTable, each with the head of a chain of the link
// numbers entered for it; the chains' nodes are kept in one vector. Nothing is
// allocated per address or per link beyond the vectors' growth.

#include "platform/winkit/AddressTable.h"

#include <cstdint>
#include <vector>

struct LinkIndexEntry
{
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    const void* address = nullptr; // none: a free slot
    std::uint32_t last = none;     // the newest chain node entered for the address
    std::uint32_t unheard = 0;     // the callback lists (bits by kind) callbacks wait to join
    bool known() const { return last != none || unheard != 0; }
};

class LinkIndex
{
public:
    using Entry = LinkIndexEntry;

    // Forgets every address and link, and gives the memory back.
    void clear()
    {
        table_.clear();
        std::vector<Node>().swap(nodes_);
    }
    // The address's entry, or none when nothing was entered for it.
    Entry* find(const void* address) { return table_.find(address); }
    // The entry of `address`, made empty when there was none.
    Entry& insert(const void* address) { return table_.insert(address); }
    // Enters link `link` for `address` (a link names an address once, however many of
    // its sides name it). Links are entered in increasing numbers.
    void add(const void* address, std::uint32_t link)
    {
        Entry& e = table_.insert(address);
        nodes_.push_back({link, e.last});
        e.last = static_cast<std::uint32_t>(nodes_.size() - 1);
    }
    // The links entered for the entry, in increasing numbers (the order they were asked).
    void linksOf(const Entry& entry, std::vector<std::uint32_t>& out) const;
    // The address is gone: its links and waiting lists are forgotten, so an object made
    // later at the same address starts with none.
    static void drop(Entry& entry)
    {
        entry.last = Entry::none;
        entry.unheard = 0;
    }

    static std::uint32_t bit(int kind) { return std::uint32_t{1} << (static_cast<unsigned>(kind) & 31u); }

private:
    struct Node
    {
        std::uint32_t link;
        std::uint32_t previous; // the address's next older node
    };

    AddressTable<Entry, &Entry::address> table_;
    std::vector<Node> nodes_;
};
