#include "platform/winkit/VObjectIndex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Addresses only: the index never touches the objects.
const VObject* at(std::uintptr_t address)
{
    return reinterpret_cast<const VObject*>(address);
}

} // namespace

// Addresses that differ only in a few bits (neighbouring allocations, page-aligned
// blocks, one bit high up) are all found again as the table grows past them, and an
// address never entered is not.
TEST(VObjectIndex, FindsEveryAddressOfAnySpacingAsItGrows)
{
    struct Case
    {
        const char* name;
        std::uintptr_t first;
        std::uintptr_t stride;
    } cases[] = {
        {"heap neighbours", 0x5555'0000'1000u, 16},
        {"pages", 0x7f00'0000'0000u, 4096},
        {"large blocks", 0x1000'0000u, std::uintptr_t{1} << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VObjectIndex index;
        constexpr std::uint32_t count = 3000;
        for (std::uint32_t i = 0; i < count; ++i) {
            VObjectIndex::Entry& e = index.insert(at(c.first + i * c.stride));
            EXPECT_FALSE(e.known());
            e.lastId = i;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const VObjectIndex::Entry* e = index.find(at(c.first + i * c.stride));
            ASSERT_NE(e, nullptr) << i;
            EXPECT_EQ(e->lastId, i);
            EXPECT_EQ(&index.insert(at(c.first + i * c.stride)), index.find(at(c.first + i * c.stride)));
        }
        EXPECT_EQ(index.find(at(c.first + count * c.stride)), nullptr);
        EXPECT_EQ(index.find(at(c.first + c.stride / 2)), nullptr);
    }
}

// An entry whose fields were cleared reads as unknown; the address entered again
// (an object made where a deleted one lay) starts afresh, also after the table grew.
TEST(VObjectIndex, ClearedEntriesAreUnknownAndTakenAgain)
{
    VObjectIndex index;
    EXPECT_EQ(index.find(at(0x1000)), nullptr);
    for (std::uintptr_t a = 0x1000; a < 0x1000 + 16 * 100; a += 16) {
        VObjectIndex::Entry& e = index.insert(at(a));
        e.lastId = 7;
        e.madeAt = 3;
    }
    VObjectIndex::Entry* gone = index.find(at(0x1000 + 16 * 5));
    ASSERT_NE(gone, nullptr);
    gone->lastId = VObjectIndex::none;
    gone->madeAt = VObjectIndex::none;
    EXPECT_FALSE(gone->known());
    // Growing drops it; the others stay.
    for (std::uintptr_t a = 0x90000; a < 0x90000 + 16 * 1000; a += 16)
        index.insert(at(a)).lastId = 1;
    const VObjectIndex::Entry* after = index.find(at(0x1000 + 16 * 5));
    EXPECT_TRUE(after == nullptr || !after->known());
    EXPECT_EQ(index.find(at(0x1000 + 16 * 6))->madeAt, 3u);
    VObjectIndex::Entry& again = index.insert(at(0x1000 + 16 * 5));
    EXPECT_FALSE(again.known());
    index.clear();
    EXPECT_EQ(index.find(at(0x1000 + 16 * 6)), nullptr);
}
