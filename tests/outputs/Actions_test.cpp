// Actions and their slots: the ten slots of a new configuration, the kinds' types at
// the controller, the name rules, a change of a slot's type, records and reports.

#include "outputs/actions/ActionHydInterlock.h"
#include "outputs/actions/ActionHydOff.h"
#include "outputs/actions/ActionIndicate.h"
#include "outputs/actions/ActionOff.h"
#include "platform/viewutil/KRMPort.h"
#include "tests/outputs/ActionsFixture.h"
#include "tests/support/ScriptedOperator.h"

#include <string>
#include <vector>

namespace {

// Checks the action slots of a new configuration, from their first contents to a written and
// reread copy. The fixture gives each test a system in TotalSim, and a test that needs another run
// mode calls start again before it fetches any slot. Slots and actions are then driven through
// their type lists, name parameters and callbacks, and the results are read from the objects
// themselves. Calls to the controller are read from the krm_test journal, which has to be cleared
// just before the step under test, or earlier calls would be counted too.
class ActionsTest : public ActionsConfigurationTest
{
};

// Keeps the indentation in the text, so an expected string must carry the leading spaces of its
// level, as in "    Type  Interlock".
std::string lineText(const ReportWriter::Line& line)
{
    return ReportWriter::indented(line).toUtf8();
}

} // namespace

TEST_F(ActionsTest, NewConfigurationHasTenSlotsWithFixedKindsFirst)
{
    // Stops the test on a wrong count, because the loop below reads list indexes 0 to 9.
    ASSERT_EQ(system->actionHardwareList->getCount(), 10);
    // One row for each fixed slot, in slot order: slot n is compared with row n - 1, so slot 3 is
    // checked against the ActionHydOff row.
    struct Expected
    {
        const char* className;
        const char16_t* name;
        const char16_t* kindName;
        bool defined;
    } expected[] = {
        {"ActionOff", u"Disabled", u"Disabled", true},
        {"ActionIndicate", u"Indicate", u"Indicate", true},
        {"ActionHydOff", u"Hydraulics Off", u"Hydraulics Off", true},
        {"ActionHydInterlock", u"Interlock", u"Interlock", true},
    };
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        SystemAction* slot = actionSlot(n);
        ASSERT_NE(slot, nullptr);
        Action* a = slot->getHeldAction();
        ASSERT_NE(a, nullptr);
        // The default name follows the slot number even where the action has a name of its own:
        // slot 3 is called "Hydraulics Off", but its default name is "Action 3".
        const Text defaultName = Text::fromUtf8("Action " + std::to_string(n));
        EXPECT_EQ(a->getActionNumber(), n);
        EXPECT_EQ(a->getDefaultName(), defaultName);
        EXPECT_EQ(a->getTag(), Text::fromUtf8("Action:" + a->getName().toUtf8()));
        // The type list and the held action must agree: the selected entry is the kind name of the
        // action in the slot.
        EXPECT_EQ(slot->getTypeList().getSelectedName(), a->getKindName());
        if (n <= 4) {
            const Expected& e = expected[n - 1];
            EXPECT_STREQ(a->iam()->name(), e.className);
            EXPECT_EQ(a->getName(), Text(e.name));
            EXPECT_EQ(a->getKindName(), Text(e.kindName));
            EXPECT_EQ(a->isDefined(), 1);
            EXPECT_EQ(a->isConcrete(), 1);
            // A fixed slot offers its own kind only.
            ASSERT_EQ(slot->getTypeList().getCount(), 1);
        } else {
            EXPECT_STREQ(a->iam()->name(), "Action");
            EXPECT_EQ(a->getName(), defaultName);
            EXPECT_EQ(a->getKindName(), Text(u"None"));
            EXPECT_EQ(a->isDefined(), 0);
            EXPECT_EQ(a->isConcrete(), 0);
            // The open slots 5 to 10 start on None, which must be the first entry of their type
            // list.
            EXPECT_EQ(slot->getTypeList().getItemNameAt(0), Text(u"None"));
        }
    }
    // The System holds the Disabled, Hydraulics Off and Interlock actions for direct use,
    // and the valid list holds the defined ones.
    EXPECT_EQ(system->fixedAction1, action(1));
    // The numbers of the fixed members do not follow the slots: slot 2, Indicate, has no such
    // member, so fixedAction2 is slot 3 and fixedAction3 is slot 4.
    EXPECT_EQ(system->fixedAction2, action(3));
    EXPECT_EQ(system->fixedAction3, action(4));
    // An undefined action names the Disabled action of slot 1 as its none object, not null.
    EXPECT_EQ(action(7)->getNoneObject(), action(1));
    ASSERT_EQ(system->actionValidList->getCount(), 4);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(system->actionValidList->getItemAt(n - 1), action(n));
}

TEST_F(ActionsTest, EachKindTellsTheControllerItsTypeOnlyWithTheController)
{
    // The calls are the whole "Act" journal expected for one creation, in order. Type 0 goes out
    // first in each row, and kinds 2 to 4 then send their own code, one less than the kind number:
    // type 3 gives "ActSetType(9, 0)", then "ActSetType(9, 2)", and leaves 2 stored.
    struct Case
    {
        int type;
        std::vector<std::string> calls;
        int code;
        long stored;
    } cases[] = {
        {0, {"ActSetType(9, 0)"}, 0, 0},
        {1, {"ActSetType(9, 0)"}, 0, 0},
        {2, {"ActSetType(9, 0)", "ActSetType(9, 1)"}, 1, 1},
        {3, {"ActSetType(9, 0)", "ActSetType(9, 2)"}, 2, 2},
        {4, {"ActSetType(9, 0)", "ActSetType(9, 3)"}, 3, 3},
    };
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim, KRMObject::RealController}) {
        // Builds the configuration again for each mode, so slots must be fetched after this call
        // and not kept from one pass to the next.
        start(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " type " << c.type);
            krm_test::clearJournal();
            // A name of its own: the fixed kinds' names are taken by slots 1-4.
            const Text name(u"Probe");
            // The action is made directly through the slot's factory method and not by a type
            // choice, so the test itself disposes of it with deleteSelf at the end of the pass.
            Action* made = actionSlot(9)->createAction(c.type, 9, &name);
            EXPECT_EQ(made->getActionCode(), c.code);
            EXPECT_EQ(made->getKind(), c.type);
            if (mode == KRMObject::RealController) {
                EXPECT_EQ(krm_test::calls("Act"), c.calls);
                EXPECT_EQ(krm_test::property("ActType", {int32_t(9)}), CallArgs{int32_t(c.stored)});
            } else {
                // In both simulation modes the code and kind are the same as with the controller,
                // but the journal must stay empty.
                EXPECT_TRUE(krm_test::calls("Act").empty());
            }
            // Nothing is sent when an action without settings goes.
            krm_test::clearJournal();
            made->deleteSelf();
            EXPECT_TRUE(krm_test::calls("Act").empty());
        }
    }
}

TEST_F(ActionsTest, NamesTakenByAnotherActionAreRefusedInAnyCase)
{
    // No message is expected here: a refused name is reported through the status alone, which the
    // empty message list at the end confirms.
    ScriptedOperator op;
    struct Case
    {
        int action;
        const char16_t* name;
        bool accepted;
    } cases[] = {
        {6, u"ACTION 5", false},   // another action's default name, in capitals
        {6, u"disabled", false},   // another action's name, in small letters
        {6, u"interlock", false},  //
        {5, u"Action 5", true},    // its own default name
        {5, u"action 5", true},    //
        {6, u"Clamp Stop", true},  // free
        {7, u"clamp stop", false}, // now taken by action 6
    };
    // The order of the rows matters, since accepted names stay in force: "clamp stop" is refused
    // for action 7 only because action 6 took "Clamp Stop" in the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.name).toUtf8());
        Action* a = action(c.action);
        // Read before the attempt, so that a refusal can be shown to leave the old name untouched.
        const Text before = a->getName();
        MStatus status;
        const int answer = a->getNameParm().puts(Text(c.name), &status);
        if (c.accepted) {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(a->getName(), Text(c.name));
            EXPECT_EQ(a->getTag(), Text::fromUtf8("Action:" + Text(c.name).toUtf8()));
        } else {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(status.getNumber(), 1220);
            EXPECT_EQ(a->getName(), before);
        }
    }
    EXPECT_TRUE(op.messages().empty());
}

TEST_F(ActionsTest, TypeChangeTellsFollowersBeforeTheOldActionGoes)
{
    // Only the run with the controller records type calls, and the check on the sent calls needs
    // them. The slot and the action are fetched afterwards, from the configuration this call
    // builds.
    start(KRMObject::RealController);
    SystemAction* slot = actionSlot(6);
    Action* old = action(6);
    ASSERT_EQ(old->getNameParm().puts(Text(u"Crosshead")), 1);

    // Records what can be seen during the callback. The state of the old action has to be judged
    // there, because its pointer may not be followed once the change is over.
    struct Follower
    {
        Action* seen = nullptr;
        int calls = 0;
        bool oldAlive = false;
        Action* old = nullptr;
        int replaced(Action* a)
        {
            seen = a;
            ++calls;
            // The old action is still whole: its name can be read.
            oldAlive = old && old->getName() == Text(u"Crosshead") && !old->isDeleting();
            return 1;
        }
    } follower;
    follower.old = old;
    slot->conActionReplacedCB(SystemAction::ActionReplacedCB(&follower, &Follower::replaced));
    krm_test::clearJournal();

    // Another kind than the present one (picking the present kind keeps the action).
    const Text other(old->isA<ActionIndicate>() ? u"None" : u"Indicate");
    // Slot 6 of a new configuration holds a None action, so "Indicate" is picked here; the other
    // branch keeps the choice a real change if the slot already held Indicate.
    ListItem pick(other, nullptr);
    MStatus status;
    ASSERT_EQ(slot->typeChangedCB(pick, &status), 1);
    Action* now = slot->getHeldAction();
    // Compares addresses only and does not follow the old pointer. Both actions exist together
    // during the callback, so the new one cannot have the old one's address.
    EXPECT_NE(now, old);
    EXPECT_EQ(follower.calls, 1);
    EXPECT_EQ(follower.seen, now);
    EXPECT_TRUE(follower.oldAlive);
    EXPECT_EQ(now->getActionNumber(), 6);
    // The name belongs to the slot's user, not to the kind: "Crosshead" passes to the new action,
    // although the old one still bears it while the followers are told.
    EXPECT_EQ(now->getName(), Text(u"Crosshead"));
    const std::vector<std::string> sent = krm_test::calls("Act");
    ASSERT_FALSE(sent.empty());
    // Searching backwards from position 0 makes rfind a test for a prefix, so each call must
    // concern action 6, whatever type it sends.
    for (const std::string& call : sent)
        EXPECT_EQ(call.rfind("ActSetType(6, ", 0), 0u) << call;
    // The follower is a local object, so it is disconnected before it goes out of scope, with a
    // callback built from the same object and method as the connection.
    slot->disconActionReplacedCB(SystemAction::ActionReplacedCB(&follower, &Follower::replaced));
}

TEST_F(ActionsTest, InterlockReportShowsActionAndTypeInAGroup)
{
    KRMPort port;
    action(4)->printToPort(port);
    // Guards the indexes n - 2 and n - 1 below. The last two lines are the group, on one level
    // deeper than the first line.
    ASSERT_GE(port.lines().size(), 3u);
    const auto& lines = port.lines();
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 2].level, lines[n - 1].level);
    EXPECT_GT(lines[n - 1].level, lines[0].level);
    EXPECT_EQ(lineText(lines[n - 2]), "    Action Action 4");
    EXPECT_EQ(lineText(lines[n - 1]), "    Type  Interlock");
    // The None kind writes only its name line.
    KRMPort none;
    action(5)->printToPort(none);
    EXPECT_EQ(none.lines().size(), 1u);
}

TEST_F(ActionsTest, EveryActionSlotReadsBackAsItWasWritten)
{
    ScriptedOperator op;
    // Every slot and action of a new configuration reads back equal.
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->actionHardwareList->getCount(), 10);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        auto* mine = actionSlot(n);
        auto* theirs = cvCast<SystemAction>(back->actionHardwareList->getItemAt(n - 1));
        ASSERT_NE(theirs, nullptr);
        ASSERT_NE(theirs->getHeldAction(), nullptr);
        // Compares the class as well as the contents, so a slot read back with another kind of
        // action is caught by name.
        EXPECT_STREQ(theirs->getHeldAction()->iam()->name(), mine->getHeldAction()->iam()->name());
        EXPECT_TRUE(theirs->getHeldAction()->isEqual(mine->getHeldAction()));
        EXPECT_TRUE(theirs->isEqual(mine));
        EXPECT_EQ(theirs->getTypeList().getSelectedName(), mine->getTypeList().getSelectedName());
    }
    EXPECT_EQ(back->actionValidList->getCount(), 4);
    // The direct pointer must lead to the reread system's own action in slot 1, not to the one in
    // the system that was written.
    EXPECT_EQ(back->fixedAction1, cvCast<SystemAction>(back->actionHardwareList->getItemAt(0))->getHeldAction());
    EXPECT_TRUE(op.messages().empty());
}
