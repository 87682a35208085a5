/*
 * Exercises a list that pairs names with object pointers, keeps their order and reports its
 * changes to subscribers. Most objects are locals that outlive the checks on them, so a destructor
 * run counted by Obj during a test would mean that the list deleted something. That count is
 * static and carries over between tests, so a test that reads it sets it to zero first.
 */
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"

#include <gtest/gtest.h>

namespace {

struct Obj : VObject
{
    static int deleted;
    ~Obj() override { ++deleted; }
};
int Obj::deleted = 0;

struct Listener
{
    int changes = 0;
    int onChange(GenList&, MStatus*)
    {
        ++changes;
        return 1;
    }
};

TEST(GenList, LooksUpByNameAndObjectGivingMinusOneWhenAbsent)
{
    Obj a, b;
    GenList list;
    list.addItem(Text(u"Axial"), &a);
    list.addItem(Text(u"Torsion"), &b);
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getIndexOfName(Text(u"Torsion")), 1);
    EXPECT_EQ(list.getIndexOfName(Text(u"torsion")), -1);
    EXPECT_EQ(list.getIndexOfName(Text(u"Nothing")), -1);
    EXPECT_EQ(list.getIndexOfItem(&b), 1);
    Obj c;
    EXPECT_EQ(list.getIndexOfItem(&c), -1);
    EXPECT_EQ(list.getItemNamed(Text(u"Axial")), &a);
    EXPECT_EQ(list.getItemNamed(Text(u"x")), nullptr);
    EXPECT_EQ(list.getItemAt(5), nullptr);
    EXPECT_TRUE(list.getItemNameAt(-1).isEmpty());
    EXPECT_EQ(list.includes(Text(u"Axial")), 1);
}

TEST(GenList, CaseInsensitiveListsFoldNames)
{
    Obj a, b;
    GenList list;
    list.addItem(Text(u"Input Signal"), &a);
    // The first name was added while case still mattered, so the switch has to reach names already
    // held, not just later ones.
    list.setCaseSensitive(0);
    // Folding must go beyond ASCII: U+00C9 is stored and U+00E9 has to find it.
    list.addItem(Text(u"\u00C9TAT"), &b);
    EXPECT_EQ(list.isCaseSensitive(), 0);
    EXPECT_EQ(list.getIndexOfName(Text(u"INPUT signal")), 0);
    EXPECT_EQ(list.getIndexOfName(Text(u"\u00E9tat")), 1);
    list.setCaseSensitive(1);
    EXPECT_EQ(list.getIndexOfName(Text(u"INPUT signal")), -1);
}

TEST(GenList, RemovalsReturnTheObjectAndTheListOwnsNothing)
{
    Obj::deleted = 0;
    Obj a, b, c;
    GenList list;
    Listener listener;
    list.conListChangeCB(&listener, &Listener::onChange);
    list.addItem(Text(u"a"), &a);
    list.addItem(Text(u"b"), &b);
    list.addItem(Text(u"c"), &c);
    EXPECT_EQ(listener.changes, 3);
    EXPECT_EQ(list.removeItemNamed(Text(u"b")), &b);
    EXPECT_EQ(list.removeItemNamed(Text(u"b")), nullptr);
    EXPECT_EQ(list.removeItemAt(0), &a);
    EXPECT_EQ(list.removeItem(&c), &c);
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(Obj::deleted, 0);
    // Three adds and three successful removals make 6; the second try at "b" removes nothing and
    // notifies nobody.
    EXPECT_EQ(listener.changes, 6);
}

TEST(GenList, MovesRenamesReplacesAndSorts)
{
    Obj a, b, c, d;
    GenList list;
    list.addItem(Text(u"b"), &b);
    list.addItem(Text(u"C"), &c);
    list.addItem(Text(u"a"), &a);
    // The order b, C, a becomes a, b, C.
    EXPECT_EQ(list.moveItem(2, 0), 1);
    EXPECT_EQ(list.getItemAt(0), &a);
    EXPECT_EQ(list.moveItem(0, 9), 0);
    EXPECT_EQ(list.renameItem(&c, Text(u"c")), 1);
    EXPECT_EQ(list.getItemNameAt(2), Text(u"c"));
    // The displaced object is handed back, and the order is now a, d, c, which leaves the sort
    // something to swap.
    EXPECT_EQ(list.replaceItemAt(1, Text(u"d"), &d), &b);
    EXPECT_EQ(list.getItemAt(1), &d);
    list.sort();
    EXPECT_EQ(list.getItemNameAt(0), Text(u"a"));
    EXPECT_EQ(list.getItemNameAt(1), Text(u"c"));
    EXPECT_EQ(list.getItemNameAt(2), Text(u"d"));
    Number n(Text(u"Gain"), 1.0f);
    // Without a name argument, the item is listed under the object's own name.
    EXPECT_EQ(list.addItem(&n), 1);
    EXPECT_EQ(list.getItemNamed(Text(u"Gain")), &n);
}

TEST(GenList, FreeContentsDeletesAndListOfTypeFilters)
{
    Obj::deleted = 0;
    GenList list;
    list.addItem(Text(u"one"), new Obj);
    Number* n = new Number(2.0f);
    list.addItem(Text(u"two"), n);
    // A null object is a valid entry: the type filter skips it and freeContents has to cope with
    // it.
    list.addItem(Text(u"none"), nullptr);
    GenList* numbers = list.getListOfType(&Number::classInfo());
    ASSERT_EQ(numbers->getCount(), 1);
    EXPECT_EQ(numbers->getItemAt(0), n);
    // The caller owns the filtered list but not its items: n is still held by the first list,
    // which frees it next.
    delete numbers;
    list.freeContents();
    EXPECT_EQ(list.getCount(), 0);
    // Counts the Obj alone, since deleting the Number does not touch this counter.
    EXPECT_EQ(Obj::deleted, 1);
}

TEST(GenList, EqualityComparesNamesAndObjects)
{
    Obj a;
    GenList x, y;
    x.addItem(Text(u"a"), &a);
    y.addItem(Text(u"a"), &a);
    EXPECT_TRUE(x.isEqual(&y));
    // The object stays the same, so the name alone makes the lists differ.
    y.renameItemAt(0, Text(u"b"));
    EXPECT_FALSE(x.isEqual(&y));
}

} // namespace
