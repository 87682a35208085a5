/*
 * Checks the numbered message table in three ways: chosen texts are compared exactly, the whole
 * table is walked for order and completeness, and absent numbers must give no text. The walk also
 * sends each number back through find, so listing and lookup have to agree.
 */
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {
std::u16string_view textOf(int id)
{
    auto text = StringTable::find(id);
    // Reports a missing number without stopping the test; the fallback below then avoids reading
    // an empty optional.
    EXPECT_TRUE(text.has_value()) << "no entry " << id;
    return text.value_or(u"");
}
} // namespace

TEST(StringTable, HoldsKnownEntriesExactly)
{
    EXPECT_EQ(textOf(1005), u"Could not initialize unit table");
    EXPECT_EQ(textOf(1011), u"Lost communication to the Corvanta controller box, closing system");
    EXPECT_EQ(textOf(1012), u"Lost communication to the Object Manager, closing system");
    EXPECT_EQ(textOf(1026), u"Name too short");
    EXPECT_EQ(textOf(1027), u"Name too long");
    EXPECT_EQ(textOf(1285),
              u"Cannot delete because control mode is the current control mode and hydraulics are on");
    EXPECT_EQ(textOf(2043), u"KRM Corvanta");
    EXPECT_EQ(textOf(2093), u"INPUT SIGNALS     CURRENT VALUE"); // a settled conflict
    EXPECT_EQ(textOf(3115), u"Calibration Date: ");              // trailing blank kept
    // The placeholder comes back as stored, not filled in.
    EXPECT_EQ(textOf(7007), u"Control Channel::%s");
    EXPECT_EQ(textOf(10066), u"White");
}

TEST(StringTable, IsSortedWithEachNumberOnceAndNoEmptyText)
{
    const auto& all = StringTable::entries();
    // Stops here if the table is too small, since the loop would pass over an empty one without
    // checking a thing.
    ASSERT_GT(all.size(), 700u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_GE(all[i].first, 1000);
        EXPECT_LE(all[i].first, 11018);
        EXPECT_FALSE(all[i].second.empty()) << all[i].first;
        if (i > 0) {
            // Strictly less catches both faults: 1011 before 1005 fails, and so does 1005 twice.
            EXPECT_LT(all[i - 1].first, all[i].first) << "order or duplicate at " << all[i].first;
        }
        EXPECT_EQ(StringTable::find(all[i].first), all[i].second);
    }
}

TEST(StringTable, FindsNothingForAnAbsentNumber)
{
    EXPECT_FALSE(StringTable::find(0).has_value());
    // Just below the lowest number allowed, 1000; 1004 is a gap inside the range and 99999 lies
    // beyond its end.
    EXPECT_FALSE(StringTable::find(999).has_value());
    EXPECT_FALSE(StringTable::find(1004).has_value()); // a controller status, not a message
    EXPECT_FALSE(StringTable::find(99999).has_value());
}
