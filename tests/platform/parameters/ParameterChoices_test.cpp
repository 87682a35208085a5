/*
 * Checks how single and multiple choices over a GenList pick, refuse and follow changes in the
 * list. A pick goes first to the select callback, which may refuse it; only an accepted pick
 * changes the selection and, for a single choice, reaches the change callback. The model structs
 * here receive those callbacks, count them and decide the answer. The lists hold plain pointers to
 * objects owned by the tests, so the tests compare addresses to see what is selected.
 */
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/ManyOfList.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TwoState.h"
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

namespace {

struct Obj : VObject
{
};

// Receives the callbacks of the choices under test. Setting allow to 0 makes both select handlers
// refuse, and the counters let a test tell a refused pick from one that went through.
struct Model
{
    int allow = 1;
    int selects = 0;
    int changes = 0;
    int setups = 0;
    Text lastPicked;
    int onSelect(ListItem& item, MStatus* status)
    {
        ++selects;
        lastPicked = item.getName();
        // A caller may pass no status, so the reason is written only when there is somewhere to
        // put it; the return value alone carries the refusal.
        if (!allow && status)
            *status = MStatus(1) << u"refused";
        return allow;
    }
    int onSelectPtr(ListItem* item, MStatus*)
    {
        ++selects;
        lastPicked = item->getName();
        return allow;
    }
    int onChange(OneOfList&, MStatus*)
    {
        ++changes;
        return 1;
    }
    int onSetup(Parameter&, MStatus*)
    {
        ++setups;
        return 1;
    }
};

// Connects the callbacks before any list is set, so the counters include the first automatic pick.
// The choice is declared last and is therefore destroyed first, while the list and model it refers
// to are still alive.
struct Fixture : ::testing::Test
{
    Obj a, b, c;
    GenList list;
    Model model;
    OneOfList choice;
    void SetUp() override
    {
        list.addItem(Text(u"A"), &a);
        list.addItem(Text(u"B"), &b);
        list.addItem(Text(u"C"), &c);
        choice.setSelectCB(&model, &Model::onSelect);
        choice.conSelectionChangeCB(&model, &Model::onChange);
        choice.conSetupChangeCB(&model, &Model::onSetup);
    }
};

using OneOfListTest = Fixture;

TEST_F(OneOfListTest, SetListSelectsTheFirstItemThroughTheCallbacks)
{
    EXPECT_EQ(choice.getSelectedIndex(), -1);
    MStatus status;
    EXPECT_EQ(choice.setList(&list, &status), 1);
    EXPECT_EQ(choice.getSelectedIndex(), 0);
    EXPECT_EQ(choice.getSelectedObject(), &a);
    EXPECT_EQ(choice.getSelectedName(), Text(u"A"));
    EXPECT_EQ(model.selects, 1);
    EXPECT_EQ(model.changes, 1);
    // Only a lower bound, so the number of setup notifications one setList sends stays open.
    EXPECT_GE(model.setups, 1);
    EXPECT_EQ(choice.setList(&list, Text(u"C"), &status), 1);
    EXPECT_EQ(choice.getSelectedObject(), &c);
}

TEST_F(OneOfListTest, RefusedPickKeepsTheSelection)
{
    MStatus status;
    choice.setList(&list, 1, &status);
    int changes = model.changes;
    model.allow = 0;
    EXPECT_EQ(choice.setSelectedIndex(2, &status), 0);
    EXPECT_EQ(status.getNumber(), 1);
    EXPECT_EQ(choice.getSelectedIndex(), 1);
    EXPECT_EQ(model.changes, changes); // no selection change after a refusal
    model.allow = 1;
    EXPECT_EQ(choice.setSelectedObject(&c, &status), 1);
    EXPECT_EQ(choice.getSelectedIndex(), 2);
}

TEST_F(OneOfListTest, UnchangedIndexStillRunsTheCallbacks)
{
    choice.setList(&list, 1, nullptr);
    int selects = model.selects, changes = model.changes;
    EXPECT_EQ(choice.setSelectedIndex(1, nullptr), 1);
    EXPECT_EQ(model.selects, selects + 1);
    EXPECT_EQ(model.changes, changes + 1);
}

TEST_F(OneOfListTest, RefusedSetListKeepsAnOfferedSelectionElseNone)
{
    choice.setList(&list, 1, nullptr);
    model.allow = 0;
    MStatus status;
    // The pick of A is refused, but the old selection B is offered by this same list and stays.
    // The list further down does not contain B, so a refusal there leaves nothing selected.
    EXPECT_EQ(choice.setList(&list, 0, &status), 0);
    EXPECT_EQ(choice.getSelectedObject(), &b);
    GenList other;
    Obj x;
    other.addItem(Text(u"X"), &x);
    EXPECT_EQ(choice.setList(&other, &status), 0);
    EXPECT_LT(choice.getSelectedIndex(), 0);
}

// The list is on the heap so that it can be deleted while the choice still points to it.
TEST_F(OneOfListTest, FollowsItsListAndDropsItWhenDeleted)
{
    auto* own = new GenList();
    Obj x, y;
    own->addItem(Text(u"X"), &x);
    own->addItem(Text(u"Y"), &y);
    choice.setList(own, 1, nullptr);
    // Removing X moves Y from index 1 to 0, and the selection follows the object, not the
    // position.
    own->removeItemAt(0);
    EXPECT_EQ(choice.getSelectedIndex(), 0);
    EXPECT_EQ(choice.getSelectedObject(), &y);
    int changes = model.changes;
    // Losing the selected item counts as a selection change, although nobody made a pick.
    own->removeItem(&y);
    EXPECT_LT(choice.getSelectedIndex(), 0);
    EXPECT_EQ(model.changes, changes + 1);
    delete own;
    EXPECT_EQ(choice.getList(), nullptr);
}

TEST_F(OneOfListTest, SelectCallbackMayTakeAPointerAndMappingNeedsTheLockLifted)
{
    // While the choice is locked, connecting a handler fails and returns null.
    choice.lock(1);
    EXPECT_EQ(choice.setSelectCB(&model, &Model::onSelectPtr), nullptr);
    choice.lock(0);
    ASSERT_NE(choice.setSelectCB(&model, &Model::onSelectPtr), nullptr);
    choice.setList(&list, 2, nullptr);
    EXPECT_EQ(model.lastPicked, Text(u"C"));
}

TEST_F(OneOfListTest, OutOfRangeIndexIsRefusedWithAStatus)
{
    choice.setList(&list, nullptr);
    MStatus status;
    EXPECT_EQ(choice.setSelectedIndex(7, &status), 0);
    EXPECT_FALSE(status.isOk());
    // Created only now, because the refusal above went into the status and needed no answer from
    // an operator.
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok);
    EXPECT_EQ(choice.setSelectedIndex(-2, nullptr), 0); // no status: the operator is told
}

struct MeterModel
{
    VObject* signal = nullptr;
    int signalItemCB(ListItem& item, MStatus*)
    {
        // Blanks the item only while signal is null and the item has an object. Once signal is
        // set, every item passes through as it is.
        if (item.getObject() && item.getObject() != signal && !signal)
            item = ListItem(Text(u" "), nullptr);
        return 1;
    }
};

TEST_F(OneOfListTest, GetCallbackMayRewriteTheItemThatIsRead)
{
    MeterModel meter;
    ASSERT_NE(choice.setGetCB(&meter, &MeterModel::signalItemCB), nullptr);
    choice.setList(&list, 1, nullptr);
    // The callback alters only what is read: the index stays 1 though name and object read as
    // blank, and clearing the callback brings "B" back.
    EXPECT_EQ(choice.getSelectedIndex(), 1);
    EXPECT_EQ(choice.getSelectedName(), Text(u" "));
    EXPECT_EQ(choice.getSelectedObject(), nullptr);
    meter.signal = &b;
    EXPECT_EQ(choice.getSelectedObject(), &b);
    choice.clearGetCB();
    meter.signal = nullptr;
    EXPECT_EQ(choice.getSelectedName(), Text(u"B"));
}

TEST_F(OneOfListTest, CallbacksOfAnotherSignatureAreRefused)
{
    // The mismatch compiles, so the signature is checked at run time and shows only as a null
    // return.
    Callback2Ptr<int, Parameter&, MStatus*> wrong(&model, &Model::onSetup);
    EXPECT_EQ(choice.setSelectCB(wrong), nullptr);
    EXPECT_EQ(choice.conSelectionChangeCB(wrong), nullptr);
}

TEST(TwoState, IsAChoiceOfTwoNamedStates)
{
    TwoState polarity(Text(u"Normal"), Text(u"Inverted"));
    Model model;
    polarity.setSelectCB(&model, &Model::onSelect);
    EXPECT_EQ(polarity.getState(), 0);
    EXPECT_EQ(polarity.setState(1), 1);
    EXPECT_EQ(model.lastPicked, Text(u"Inverted"));
    EXPECT_EQ(polarity.getSelectedName(), Text(u"Inverted"));
    model.allow = 0;
    EXPECT_EQ(polarity.setState(0), 0);
    EXPECT_EQ(polarity.getState(), 1);
    // New names keep the state by its index, so state 1 now reads "Enabled", even though the model
    // still refuses picks.
    polarity.setStateNames(Text(u"Disabled"), Text(u"Enabled"));
    EXPECT_EQ(polarity.getState(), 1);
    EXPECT_EQ(polarity.getSelectedName(), Text(u"Enabled"));
    OneOfList* asChoice = &polarity;
    EXPECT_EQ(asChoice->getCount(), 2);
}

struct PaneModel
{
    int maxLines = 2;
    ManyOfList* lines = nullptr;
    int onSelect(ListItem&, MStatus* status)
    {
        // Runs before the new item is added, so with maxLines at 2 the counts 0 and 1 pass and a
        // third pick, arriving at count 2, is refused.
        if (lines->getSelectedCount() >= maxLines) {
            MStatus::handleIt(MStatus(1) << u"Too many pane line items", status);
            return 0;
        }
        return 1;
    }
};

TEST(ManyOfList, SelectionKeepsOrderAndMayBeRefused)
{
    Obj a, b, c;
    GenList list;
    list.addItem(Text(u"A"), &a);
    list.addItem(Text(u"B"), &b);
    list.addItem(Text(u"C"), &c);
    ManyOfList lines;
    PaneModel pane;
    // Must be set before the first pick, since the handler reads the count through this pointer.
    pane.lines = &lines;
    lines.setSelectCB(&pane, &PaneModel::onSelect);
    lines.setList(&list);
    MStatus status;
    EXPECT_EQ(lines.selectObject(&c, &status), 1);
    EXPECT_EQ(lines.selectIndex(0, &status), 1);
    EXPECT_EQ(lines.selectObject(&b, &status), 0);
    EXPECT_EQ(status.getText(), Text(u"Too many pane line items"));
    ASSERT_EQ(lines.getSelectedCount(), 2);
    // The order is that of picking, not of the list: C was picked first and comes before A.
    EXPECT_EQ(lines.getSelectedAt(0), &c);
    EXPECT_EQ(lines.getSelectedAt(1), &a);
    // An item taken out of the list leaves the selection too, so the count falls from 2 to 1.
    list.removeItem(&c);
    EXPECT_EQ(lines.getSelectedCount(), 1);
    EXPECT_EQ(lines.deselectObject(&a, &status), 1);
    EXPECT_EQ(lines.getSelectedCount(), 0);
}

} // namespace
