/*
 * Holds refused handles in one static list, each with the function that closes it. A retry works
 * through the list in ascending order and keeps what is refused again.
 */
#include "core/objects/RefusedCloses.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace RefusedCloses {

namespace {
struct Left
{
    int order = 0;
    int16_t handle = 0;
    Close close;
};

std::vector<Left>& left()
{
    static std::vector<Left> handles;
    return handles;
}
} // namespace

void add(int order, int16_t handle, Close close)
{
    auto& all = left();
    const auto same = [&](const Left& l) { return l.order == order && l.handle == handle; };
    if (handle == 0 || std::any_of(all.begin(), all.end(), same))
        return;
    all.push_back({order, handle, std::move(close)});
}

void retry()
{
    auto& all = left();
    if (all.empty())
        return;
    // The kept list is emptied first, so handles refused again go into it without disturbing the
    // loop over now.
    std::vector<Left> now = std::exchange(all, {});
    // Stable: orders 2, 1, 2 run as 1, 2, 2, with the two equal ones as they were added.
    std::stable_sort(now.begin(), now.end(), [](const Left& a, const Left& b) { return a.order < b.order; });
    for (Left& l : now)
        if (l.close && l.close(l.handle) != 0)
            all.push_back(std::move(l));
}

void forget()
{
    left().clear();
}

std::size_t count()
{
    return left().size();
}

} // namespace RefusedCloses
