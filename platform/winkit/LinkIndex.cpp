/*
 * Walks one address's chain from its newest link to its oldest, then reverses the numbers
 * collected.
 */
#include "platform/winkit/LinkIndex.h"

#include <algorithm>

void LinkIndex::linksOf(const Entry& entry, std::vector<std::uint32_t>& out) const
{
    out.clear();
    for (std::uint32_t n = entry.lastLink; n != Entry::none; n = nodes_[n].previous)
        out.push_back(nodes_[n].link);
    std::reverse(out.begin(), out.end());
}
