#pragma once
// LinkIndex: the links a stream being read holds, found by the addresses they name
// (either side of a link, or the object its callback calls): each address's entry in the
// stream's VObjectIndex heads a chain of the link numbers entered for it, and the
// chains' nodes are kept here in one vector. An object that goes or is destroyed while
// the file is read finds its own links at once, however many other links wait: the
// cost of its going follows its own links, not all of them. Nothing is allocated per
// address or per link beyond the vector's growth.

#include "platform/winkit/VObjectIndex.h"

#include <cstdint>
#include <vector>

class LinkIndex
{
public:
    using Entry = VObjectIndexEntry;

    // Forgets every link (the entries' chains are cleared by the caller), and gives the
    // memory back.
    void clear() { std::vector<Node>().swap(nodes_); }
    // Enters link `link` for the address of `entry` (a link names an address once,
    // however many of its sides name it). Links are entered in increasing numbers.
    void add(Entry& entry, std::uint32_t link)
    {
        nodes_.push_back({link, entry.lastLink});
        entry.lastLink = static_cast<std::uint32_t>(nodes_.size() - 1);
    }
    // The links entered for the entry, in increasing numbers (the order they were asked).
    void linksOf(const Entry& entry, std::vector<std::uint32_t>& out) const;
    // The address is gone: its links and waiting lists are forgotten, so an object made
    // later at the same address starts with none.
    static void drop(Entry& entry)
    {
        entry.lastLink = Entry::none;
        entry.unheard = 0;
    }

    static std::uint32_t bit(int kind) { return std::uint32_t{1} << (static_cast<unsigned>(kind) & 31u); }

private:
    struct Node
    {
        std::uint32_t link;
        std::uint32_t previous; // the address's next older node
    };

    std::vector<Node> nodes_;
};
