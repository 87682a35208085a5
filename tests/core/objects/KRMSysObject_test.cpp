// Named system objects: renames, name-change callbacks, references and their cleanup,
// the System's state lists, controller events and the lost-link reports.

#include "core/objects/KRMSysObject.h"
#include "tests/support/ParamNames.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using doubles::TestItem;

// Records the objects a name-change list called, in order.
struct Listener
{
    // Not owned. Several listeners share one log, so it shows the order across all of them.
    std::vector<std::string>* log;
    std::string label;
    // Optional action run after the label is logged, so a nested firing started here appears
    // behind its cause. An empty function is skipped.
    std::function<void()> also;
    int heard(KRMSysObject&, MStatus*)
    {
        log->push_back(label);
        if (also)
            also();
        return 1;
    }
    // The callback holds a plain pointer to this listener, so the listener must stay in place for
    // as long as the callback can fire.
    Callback cb() { return KRMSysObject::NameChangeCB(this, &Listener::heard); }
};

struct RenameCase
{
    std::u16string proposed;
    int result;
    long message; // the status number after the rename
    std::u16string nameAfter;
    int callbacks; // name-change callbacks run
};

void PrintTo(const RenameCase& c, std::ostream* os)
{
    *os << "\"" << Text(c.proposed).toUtf8() << "\" gives " << c.result << ", message " << c.message << ", name \""
        << Text(c.nameAfter).toUtf8() << "\", " << c.callbacks << " callbacks";
}

class RenameTest : public ObjectModelTest, public ::testing::WithParamInterface<RenameCase>
{
};

TEST_P(RenameTest, RenameRules)
{
    const RenameCase& c = GetParam();
    TestItem item(system.get(), u"Load");
    // The double stores used names in lower case, which is why the proposed name "taken" collides
    // with "Taken".
    item.useName(u"Taken");
    std::vector<std::string> log;
    Listener l{&log, "l", {}};
    item.conNameChangeCB(l.cb());

    Text proposed(c.proposed);
    MStatus status;
    EXPECT_EQ(item.setNameCB(proposed, &status), c.result);
    EXPECT_EQ(status.getNumber(), c.message);
    EXPECT_EQ(item.getName().str(), c.nameAfter);
    EXPECT_EQ(static_cast<int>(log.size()), c.callbacks);
    // The tag is built from the name in nameChanged, so it must follow an accepted rename and stay
    // "Item::Load" after a refused one.
    EXPECT_EQ(item.getTag().str(), u"Item::" + c.nameAfter);
}

// The comparison with the present name comes before trimming: "Load" ends early with no callback,
// while "  Load\t" passes that test, is trimmed and fires once. The length limit is inclusive, so
// 48 characters pass and 49 give 1027.
INSTANTIATE_TEST_SUITE_P(
    Names, RenameTest,
    ::testing::Values(RenameCase{u"Load", 1, 0, u"Load", 0},                 // the present name: nothing happens
                      RenameCase{u"  Load\t", 1, 0, u"Load", 1},             // trimmed to the same name: callbacks run
                      RenameCase{u" Strain ", 1, 0, u"Strain", 1},           // trimmed and taken
                      RenameCase{u"   ", 0, 1026, u"Load", 0},               // "Name too short"
                      RenameCase{u"", 0, 1026, u"Load", 0},                  // "Name too short"
                      RenameCase{std::u16string(48, u'x'), 1, 0, std::u16string(48, u'x'), 1},
                      RenameCase{std::u16string(49, u'x'), 0, 1027, u"Load", 0}, // "Name too long"
                      RenameCase{u"taken", 0, 1165, u"Load", 0}), // the kind refuses a used name
    [](const auto& info) { return paramnames::fromText(info.param.proposed, info.index); });

TEST_F(ObjectModelTest, NameParameterRenamesAndShowsTheName)
{
    TestItem item(system.get(), u"Load");
    EXPECT_EQ(item.getNameParm().gets().str(), u"Load");
    MStatus status;
    EXPECT_EQ(item.getNameParm().puts(u"  Force ", &status), 1);
    // The parameter goes through the same rules as a direct rename: blanks are trimmed, and the
    // empty text below is refused with 1026 and leaves "Force" in place.
    EXPECT_EQ(item.getName().str(), u"Force");
    EXPECT_EQ(item.getNameParm().gets().str(), u"Force");
    EXPECT_EQ(item.getNameParm().puts(u"", &status), 0);
    EXPECT_EQ(status.getNumber(), 1026);
    EXPECT_EQ(item.getName().str(), u"Force");

    // Without a status the refusal reaches the operator.
    op.expect(MessageAnswer::Ok, Text::resource(1027));
    // The limit is held per object. With 4 allowed, the six characters of "Forces" are too many
    // and raise the message expected above.
    item.setMaxNameLength(4);
    Text tooLong(u"Forces");
    EXPECT_EQ(item.setNameCB(tooLong, nullptr), 0);
}

TEST_F(ObjectModelTest, DefaultTagUntilTheKindSetsItsOwn)
{
    // A null name gives an empty name, and this plain class keeps the default tag. The default
    // constructor further down leaves even the tag empty and has no owner.
    KRMSysObject plain(system.get(), nullptr);
    EXPECT_EQ(plain.getTag().str(), u"KRMSysObject:xxxx");
    EXPECT_TRUE(plain.getName().isEmpty());
    EXPECT_EQ(plain.getMaxNameLength(), 48);
    KRMSysObject reading;
    EXPECT_TRUE(reading.getTag().isEmpty());
    EXPECT_EQ(reading.getOwner(), nullptr);
}

TEST_F(ObjectModelTest, CallbackAddedDuringFiringIsCalledInTheSameFiring)
{
    TestItem item(system.get(), u"Load");
    std::vector<std::string> log;
    Listener late{&log, "late", {}};
    // Adds to the list while that list is being walked, which a walk over a fixed snapshot would
    // miss.
    Listener first{&log, "first", [&] { item.conNameChangeCB(late.cb()); }};
    Listener second{&log, "second", {}};
    EXPECT_NE(item.conNameChangeCB(first.cb()), nullptr);
    Callback* again = item.conNameChangeCB(first.cb());
    // Connecting an equal callback hands back the entry already kept, so three calls with the
    // first listener and one with the second leave a count of 2.
    EXPECT_EQ(again, item.conNameChangeCB(first.cb())); // an equal callback is kept once
    item.conNameChangeCB(second.cb());
    EXPECT_EQ(item.nameChangeCallbackCount(), 2);

    item.dispatchNameChange(nullptr);
    // The new entry goes to the end of the list, so the running walk reaches it after "second".
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "late"}));
}

TEST_F(ObjectModelTest, NestedFiringCallsTheOthersAgainThenTheOuterGoesOn)
{
    TestItem item(system.get(), u"Load");
    std::vector<std::string> log;
    bool nested = false;
    Listener a{&log, "a", {}};
    Listener b{&log, "b", [&] {
                   // The flag limits the test to one inner firing. Should b be called again by
                   // mistake, the log would show an extra "b" instead of the test recursing
                   // without end.
                   if (!nested) {
                       nested = true;
                       item.dispatchNameChange(nullptr);
                   }
               }};
    Listener c{&log, "c", {}};
    item.conNameChangeCB(a.cb());
    item.conNameChangeCB(b.cb());
    item.conNameChangeCB(c.cb());
    item.dispatchNameChange(nullptr);
    // b is running while the inner firing calls the others; then the outer goes on with c.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "c", "c"}));
}

TEST_F(ObjectModelTest, ReferencesAreRefusedByTheInvariants)
{
    TestItem none(system.get(), u"None");
    TestItem a(system.get(), u"A");
    TestItem b(system.get(), u"B");
    // Both objects keep the default tag, which makes them equal as list keys although they are
    // different objects.
    KRMSysObject untagged1(system.get(), nullptr);
    KRMSysObject untagged2(system.get(), nullptr);
    // An object counts as None when getNoneObject returns it. Here that holds for none itself, and
    // a knows the same object as its None.
    none.setNone(&none);
    a.setNone(&none);

    EXPECT_EQ(a.addUse(&a), 0);      // never itself
    EXPECT_EQ(a.addUse(&none), 0);   // never a None object
    EXPECT_EQ(none.addUser(&a), 0);  // a None object gets no user
    EXPECT_EQ(a.addUse(&b), 1);
    // Adding a use also connects a name-change callback on the used object, so that the list can
    // follow its renames. A refused second add must leave this count alone.
    int callbacks = b.nameChangeCallbackCount();
    EXPECT_EQ(a.addUse(&b), 0); // twice: refused, no second callback
    EXPECT_EQ(b.nameChangeCallbackCount(), callbacks);
    EXPECT_EQ(b.addUser(&a), 1);

    // Keyed by tag: two objects with one tag cannot both stand in a list.
    EXPECT_EQ(a.addUse(&untagged1), 1);
    EXPECT_EQ(a.addUse(&untagged2), 0);

    EXPECT_EQ(a.hasUse(&b), 1);
    EXPECT_EQ(b.hasUser(&a), 1);
    EXPECT_EQ(a.removeUse(&b), 1);
    EXPECT_EQ(a.removeUse(&b), 0);
    EXPECT_EQ(a.removeUse(&none), 0);
    EXPECT_EQ(b.removeUser(&a), 1);
    // Removing the use took its callback off b as well; otherwise b would go on reporting renames
    // to a list that no longer holds it.
    EXPECT_EQ(b.nameChangeCallbackCount(), 0);
    EXPECT_EQ(a.removeUse(&untagged1), 1);
}

TEST_F(ObjectModelTest, RenameRekeysReferencesInPlace)
{
    TestItem a(system.get(), u"A");
    TestItem b(system.get(), u"B");
    TestItem c(system.get(), u"C");
    // Each call records one side only: these two fill the uses of a, and the users of c need their
    // own call below.
    a.addUse(&b);
    a.addUse(&c);
    c.addUser(&a);
    Text name(u"Bee");
    ASSERT_EQ(b.setNameCB(name, nullptr), 1);
    // The key changes while the position stays: Bee is still at 0 and C at 1. Removing and adding
    // again would have moved it behind C.
    EXPECT_EQ(a.getUses().getItemNameAt(0).str(), u"Item::Bee");
    EXPECT_EQ(a.getUses().getItemNameAt(1).str(), u"Item::C");
    Text name2(u"Ay");
    ASSERT_EQ(a.setNameCB(name2, nullptr), 1);
    EXPECT_EQ(c.getUsers().getItemNameAt(0).str(), u"Item::Ay");
}

TEST_F(ObjectModelTest, DestroyedObjectLeavesNoReferenceOrCallbackBehind)
{
    // Held by pointer so that it can be destroyed in mid-test while the objects it is linked to
    // live on.
    auto a = std::make_unique<TestItem>(system.get(), u"A");
    TestItem used(system.get(), u"Used");
    TestItem user(system.get(), u"User");
    a->addUse(&used);
    used.addUser(a.get());
    user.addUse(a.get());
    a->addUser(&user);
    // This one callback comes from a->addUse, and the one on user from a->addUser: the object that
    // keeps the list connects to the object listed in it.
    ASSERT_EQ(used.nameChangeCallbackCount(), 1);
    ASSERT_EQ(user.nameChangeCallbackCount(), 1);

    a.reset();
    EXPECT_EQ(used.getUsers().getCount(), 0);
    EXPECT_EQ(user.getUses().getCount(), 0);
    EXPECT_EQ(used.nameChangeCallbackCount(), 0);
    EXPECT_EQ(user.nameChangeCallbackCount(), 0);
    // Renaming afterwards reaches nothing that is gone.
    Text n1(u"Used2"), n2(u"User2");
    EXPECT_EQ(used.setNameCB(n1, nullptr), 1);
    EXPECT_EQ(user.setNameCB(n2, nullptr), 1);

    // A use recorded on one side only is dropped all the same.
    auto lone = std::make_unique<TestItem>(system.get(), u"Lone");
    // The lists of lone itself stay empty, so its cleanup cannot find these two objects by walking
    // its own uses and users.
    user.addUse(lone.get());
    used.addUser(lone.get());
    lone.reset();
    EXPECT_EQ(user.getUses().getCount(), 0);
    EXPECT_EQ(used.getUsers().getCount(), 0);
}

TEST_F(ObjectModelTest, CanDeleteAsksEveryUserInOrder)
{
    TestItem target(system.get(), u"Target");
    // The nonzero start shows that a successful answer clears the status.
    MStatus status(1091);
    EXPECT_EQ(target.canDelete(&status), 1);
    EXPECT_EQ(status.getNumber(), 0);

    TestItem willing(system.get(), u"Willing");
    TestItem refusing(system.get(), u"Refusing");
    refusing.setRefuseDelete(true);
    // The willing user stands first, so one agreement must not end the search. The later refusal
    // decides the result, and its 1285 is passed back.
    target.addUser(&willing);
    target.addUser(&refusing);
    EXPECT_EQ(target.canDelete(&status), 0);
    EXPECT_EQ(status.getNumber(), 1285);
}

TEST_F(ObjectModelTest, ObjectsFollowTheSystemStatesWhileTheyLive)
{
    auto item = std::make_unique<TestItem>(system.get(), u"Item");
    // The constructor connects the object to three state lists of its owner, and destruction has
    // to take it off each of them.
    EXPECT_EQ(system->hydraulicsOnCallbacks.getCount(), 1);
    EXPECT_EQ(system->runStateCallbacks.getCount(), 1);
    EXPECT_EQ(system->testsRunningCallbacks.getCount(), 1);
    system->notifyHydraulicsOn(1);
    system->notifyHydraulicsOn(0);
    EXPECT_EQ(item->hydraulicsCalls, (std::vector<long>{1, 0}));
    item.reset();
    EXPECT_EQ(system->hydraulicsOnCallbacks.getCount(), 0);
    EXPECT_EQ(system->runStateCallbacks.getCount(), 0);
    EXPECT_EQ(system->testsRunningCallbacks.getCount(), 0);
    // With no object left this must do nothing; an entry still in the list would call into freed
    // memory.
    system->notifyHydraulicsOn(1);
}

struct Events
{
    std::vector<int> ids;
    int on(int id)
    {
        ids.push_back(id);
        return 1;
    }
};

TEST_F(ObjectModelTest, SystemEventsGoThroughTheOwnersDispatcher)
{
    TestItem item(system.get(), u"Item");
    Events events;
    KRMSysObject::EventCB cb(&events, &Events::on);
    EXPECT_NE(item.connectSystemEvent(24, cb), nullptr);
    // Numbers outside the event range, 406 and -1 here, are refused with a null result and connect
    // nothing.
    EXPECT_EQ(item.connectSystemEvent(406, cb), nullptr);
    EXPECT_EQ(item.connectSystemEvent(-1, cb), nullptr);
    system->dispatch->dispatchEvent(24);
    system->dispatch->dispatchEvent(25);
    item.disconnectSystemEvent(24, cb);
    system->dispatch->dispatchEvent(24);
    // Of three dispatches only the first is heard: 25 was not connected, and the second 24 comes
    // after the disconnect.
    EXPECT_EQ(events.ids, std::vector<int>{24});

    // The dispatcher is reached through the owner, so without one there is nothing to connect to.
    TestItem orphan(nullptr, u"Orphan");
    EXPECT_EQ(orphan.connectSystemEvent(24, cb), nullptr);
}

struct LostCase
{
    int16_t status;
    long controllerLost;
    long objMgrLost;
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << "status " << c.status << ": controller lost " << c.controllerLost << ", object manager lost "
        << c.objMgrLost;
}

class LostLinkTest : public ObjectModelTest, public ::testing::WithParamInterface<LostCase>
{
};

TEST_P(LostLinkTest, StatusTestsReportALostLinkOnce)
{
    int controllerCalls = 0;
    struct Counter
    {
        int* n;
        int on(long)
        {
            ++*n;
            return 1;
        }
    } counter{&controllerCalls};
    // Both lists count into one counter, so the total also shows that the other kind of loss was
    // not reported along with the expected one.
    system->conControllerLostCB(System::StateCB(&counter, &Counter::on));
    system->conObjMgrLostCB(System::StateCB(&counter, &Counter::on));

    TestItem item(system.get(), u"Item");
    item.setStatus(GetParam().status);
    EXPECT_EQ(item.isStatusOk(), GetParam().status == 0 ? 1 : 0);
    // This second test meets the same bad status again, yet the call count below must stay at one:
    // the loss is reported when first seen.
    EXPECT_EQ(item.hasStatusError(), GetParam().status == 0 ? 0 : 1);
    EXPECT_EQ(system->controllerLost, GetParam().controllerLost);
    EXPECT_EQ(system->objMgrLost, GetParam().objMgrLost);
    EXPECT_EQ(controllerCalls, GetParam().controllerLost + GetParam().objMgrLost);
    if (GetParam().controllerLost || GetParam().objMgrLost) {
        EXPECT_EQ(system->windowUpdatesEnabled, 0);
    }
}

// 1054 marks the controller as lost, and 1002, 1008 and 1017 the object manager. 1061 is an error
// without a lost link, so nothing is reported.
INSTANTIATE_TEST_SUITE_P(Statuses, LostLinkTest,
                         ::testing::Values(LostCase{0, 0, 0}, LostCase{1054, 1, 0}, LostCase{1002, 0, 1},
                                           LostCase{1008, 0, 1}, LostCase{1017, 0, 1}, LostCase{1061, 0, 0}),
                         [](const auto& info) { return "Status" + std::to_string(info.param.status); });

TEST_F(ObjectModelTest, WithoutOwnerALostLinkIsNotReported)
{
    TestItem orphan(nullptr, u"Orphan");
    orphan.setStatus(1054);
    EXPECT_EQ(orphan.isStatusOk(), 0);
    // The status still tests as bad, but the report needs an owner, so the system of the fixture
    // hears nothing.
    EXPECT_EQ(system->controllerLost, 0);
}

} // namespace
