// Mutex and system lists: the list lock, following named objects through setup changes,
// renames and deletion, case-insensitive names, positions kept, the plus object.

#include "core/objects/MutexGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/SysGenList.h"
#include "core/objects/SysPlusGenList.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

#include <memory>
#include <string>
#include <thread>

namespace {

using doubles::TestItem;

std::u16string names(const GenList& list)
{
    std::u16string out;
    for (int i = 0; i < list.getCount(); ++i) {
        if (i)
            out += u",";
        out += list.getItemNameAt(i).str();
    }
    return out;
}

TEST_F(ObjectModelTest, ListLockIsRecursiveAndHeldAgainstOtherThreads)
{
    MutexGenList list(u"Meter Hardware List");
    TestItem a(system.get(), u"A");
    list.setListLocked(1);
    EXPECT_EQ(list.isListLocked(), 1);
    // The holder may still change the list.
    EXPECT_EQ(list.addItem(u"A", &a), 1);

    bool added = false;
    std::thread other([&] { added = list.addItem(u"B", &a) != 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(added); // waits for the lock
    list.setListLocked(0);
    other.join();
    EXPECT_TRUE(added);
    EXPECT_EQ(list.isListLocked(), 0);

    // An unmatched unlock does nothing harmful.
    list.unlockList();
    EXPECT_EQ(list.getCount(), 2);
}

TEST_F(ObjectModelTest, ListDestroyedWhileLockedGivesItsMutexBack)
{
    const long before = MutexSem::destroyedWhileHeld();
    // Locked once and twice (a tick's lock taken inside a walk of the holder's own).
    for (int locks : {1, 2}) {
        auto list = std::make_unique<MutexGenList>(u"Scope List");
        for (int i = 0; i < locks; ++i)
            list->lockList();
        EXPECT_EQ(list->isListLocked(), 1);
        list.reset();
        EXPECT_EQ(MutexSem::destroyedWhileHeld(), before) << locks << " lock(s) left held";
    }
}

TEST_F(ObjectModelTest, SystemListFollowsObjectsThroughChangesRenamesAndDeletion)
{
    SysGenList list(u"Calculated Constant User List");
    auto a = std::make_unique<TestItem>(system.get(), u"Alpha");
    TestItem b(system.get(), u"Beta");
    list.watchObject(a.get());
    list.watchObject(&b);
    int callbacks = a->nameChangeCallbackCount();
    list.watchObject(a.get()); // already followed: nothing
    EXPECT_EQ(a->nameChangeCallbackCount(), callbacks);
    EXPECT_EQ(names(list), u"Alpha,Beta");

    Text renamed(u"Gamma");
    a->setNameCB(renamed, nullptr);
    EXPECT_EQ(names(list), u"Gamma,Beta");
    EXPECT_EQ(list.getIndexOfName(u"gamma"), 0); // names ignore case

    a.reset();
    EXPECT_EQ(names(list), u"Beta");
    EXPECT_EQ(list.getWatched().count(), 1);
    EXPECT_EQ(list.removeObject(&b), &b);
    EXPECT_EQ(list.removeObject(&b), nullptr); // no item
}

TEST_F(ObjectModelTest, SameNameInOtherCaseReplacesTheItem)
{
    SysGenList plain(u"Calculated Constant User List");
    OrdSysGenList ordered(u"Limit Detector List");
    TestItem first(system.get(), u"Load");
    TestItem middle(system.get(), u"Middle");
    TestItem second(system.get(), u"LOAD");
    for (SysGenList* list : {static_cast<SysGenList*>(&plain), static_cast<SysGenList*>(&ordered)}) {
        list->watchObject(&first);
        list->watchObject(&middle);
        list->watchObject(&second);
        EXPECT_EQ(list->isWatching(&first), 0);
        // A rename never takes another item out.
        Text clash(u"middle");
        EXPECT_EQ(first.setNameCB(clash, nullptr), 1);
        first.dispatchSetupChanges(); // no longer followed: no effect
        Text back(u"Load");
        first.setNameCB(back, nullptr);
    }
    EXPECT_EQ(names(plain), u"Middle,LOAD");
    EXPECT_EQ(names(ordered), u"LOAD,Middle"); // keeps the replaced item's position
}

TEST_F(ObjectModelTest, PlusObjectTakesTheOldPlaceAndIsForgottenWhenDeleted)
{
    SysPlusGenList list(u"Analog Output Signals List");
    TestItem source(system.get(), u"Conditioner 1");
    auto disconnect = std::make_unique<TestItem>(system.get(), u"Disconnect");
    list.setPlusObject(disconnect.get());
    list.watchObject(&source);
    EXPECT_EQ(names(list), u"Disconnect,Conditioner 1");

    TestItem other(system.get(), u"Off");
    list.setPlusObject(&other);
    EXPECT_EQ(names(list), u"Off,Conditioner 1");
    EXPECT_EQ(list.isWatching(disconnect.get()), 0);

    // Deleted while an item, and deleted while no item: forgotten both times.
    list.setPlusObject(disconnect.get());
    disconnect.reset();
    EXPECT_EQ(list.getPlusObject(), nullptr);
    EXPECT_EQ(names(list), u"Conditioner 1");

    auto lone = std::make_unique<TestItem>(system.get(), u"Lone");
    list.setPlusObject(lone.get());
    list.removeItem(lone.get());
    EXPECT_EQ(list.getPlusObject(), lone.get());
    lone.reset();
    EXPECT_EQ(list.getPlusObject(), nullptr);

    // Cleared: the old plus item leaves with it.
    TestItem last(system.get(), u"Last");
    list.setPlusObject(&last);
    EXPECT_EQ(names(list), u"Conditioner 1,Last");
    list.setPlusObject(nullptr);
    EXPECT_EQ(names(list), u"Conditioner 1");
    EXPECT_EQ(list.isWatching(&last), 0);
}

TEST_F(ObjectModelTest, ListDestroyedFirstLeavesNoCallbackInItsObjects)
{
    TestItem item(system.get(), u"Item");
    int before = item.nameChangeCallbackCount();
    {
        SysGenList list(u"List");
        list.watchObject(&item);
        EXPECT_EQ(item.nameChangeCallbackCount(), before + 1);
    }
    EXPECT_EQ(item.nameChangeCallbackCount(), before);
    item.dispatchSetupChanges();
}

} // namespace
