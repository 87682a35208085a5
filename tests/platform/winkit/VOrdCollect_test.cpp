/*
 * Checks the ordered collection and its iterator. Most collected objects live on the stack, so
 * removal must leave them alone; freeAll is used only on the list filled with new.
 */
#include "platform/winkit/VIterator.h"
#include "platform/winkit/VOrdCollect.h"
#include "platform/winkit/VPathString.h"

#include <gtest/gtest.h>

#include <vector>

TEST(VOrdCollect, OrderIdentityAndEquality)
{
    VPathString a(u"a"), b(u"b"), c(u"c"), likeB(u"b");
    VOrdCollect list;
    EXPECT_EQ(list.add(&a), &a);
    EXPECT_EQ(list.add(&c), &c);
    // Pushes c from index 1 to 2, giving a, b, c.
    EXPECT_EQ(list.insertAt(1, &b), &b);
    EXPECT_EQ(list.add(nullptr), nullptr);
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.first(), &a);
    EXPECT_EQ(list.last(), &c);
    EXPECT_EQ(list.at(3), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    EXPECT_EQ(list.indexOf(&likeB), -1) << "by identity";
    EXPECT_EQ(list.find(&likeB), &b) << "by equality";
    // Removal goes by identity like indexOf, so an equal object elsewhere removes nothing.
    EXPECT_EQ(list.remove(&likeB), nullptr);
    auto changes = list.changeCount();
    EXPECT_EQ(list.remove(&b), &b);
    EXPECT_GT(list.changeCount(), changes);
    EXPECT_EQ(list.removeAt(5), nullptr);
    EXPECT_EQ(list.count(), 2);

    VOrdCollect other;
    other.add(new VPathString(u"a"));
    other.add(new VPathString(u"c"));
    // Different objects with the same texts in the same order make the lists equal.
    EXPECT_TRUE(list.isEqual(&other));
    other.freeAll();
    EXPECT_TRUE(other.isEmpty());
}

TEST(VIterator, WalksInOrderAndSurvivesChanges)
{
    VPathString a(u"a"), b(u"b"), c(u"c");
    VOrdCollect list;
    list.add(&a);
    list.add(&b);
    list.add(&c);
    std::vector<VObject*> seen;
    VIterator it(list);
    while (VObject* o = it.next()) {
        seen.push_back(o);
        if (o == &a)
            list.removeAll(); // a callback emptying the list mid-walk
    }
    EXPECT_EQ(seen, (std::vector<VObject*>{&a}));
    list.add(&c);
    // The walk had ended; restarting lets the iterator see c, which was added afterwards.
    it.restart();
    EXPECT_EQ(it.next(), &c);
    EXPECT_EQ(it.next(), nullptr);
}
