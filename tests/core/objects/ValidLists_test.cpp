// Valid lists: defined objects only, in the order they were defined, under their
// names or tags; the fallback and plus objects.

#include "core/objects/ValidFullGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidORGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using doubles::TestItem;

// Joins the item names with commas, so one comparison checks the names, their count and their
// order. An empty list gives an empty text.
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

// Following an object and having it as an item are two things. Watching starts the first, while
// defineAs adds or removes the item, and deletion ends both.
TEST_F(ObjectModelTest, ValidListHoldsDefinedObjectsInOrderOfDefinition)
{
    ValidGenList list(u"Output Signals Valid List");
    TestItem a(system.get(), u"A");
    auto b = std::make_unique<TestItem>(system.get(), u"B");
    list.watchObject(&a);
    list.watchObject(b.get());
    EXPECT_EQ(names(list), u"");
    // B is defined before A although A was watched first, so the result B,A shows that the order
    // of definition counts.
    b->defineAs(1);
    a.defineAs(1);
    EXPECT_EQ(names(list), u"B,A");
    b->defineAs(0);
    EXPECT_EQ(names(list), u"A");
    b->defineAs(1); // still followed: back at the end
    EXPECT_EQ(names(list), u"A,B");

    Text n(u"Bee");
    b->setNameCB(n, nullptr);
    // A rename changes the item where it stands, unlike undefining and defining again, which moves
    // it to the end.
    EXPECT_EQ(names(list), u"A,Bee"); // position kept
    b.reset();
    EXPECT_EQ(names(list), u"A");
    EXPECT_EQ(list.getWatched().count(), 1);
}

TEST_F(ObjectModelTest, DefinedTwiceDispatchesOnce)
{
    TestItem a(system.get(), u"A");
    int dispatches = 0;
    // A small receiver for the setup-change callback, which counts its calls in dispatches.
    struct Count
    {
        int* n;
        int on(Parameter&, MStatus*)
        {
            ++*n;
            return 1;
        }
    } count{&dispatches};
    a.conSetupChangeCB(&count, &Count::on);
    a.defineAs(1);
    // The object is already defined, so this call changes nothing and must not send a second
    // notice to the lists that follow it.
    a.defineAs(1);
    EXPECT_EQ(dispatches, 1);
    // The texts start out filled, so finding them empty below proves that the calls cleared them,
    // even doPaneAction, which returns 0.
    Text line(u"x"), label(u"y"), message(u"z");
    EXPECT_EQ(a.getPaneLine(line), 1);
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(a.hasPaneAction(), 0);
    EXPECT_EQ(a.doPaneAction(message), 0);
    EXPECT_EQ(a.getPaneActionLabel(label), 1);
    EXPECT_TRUE(label.isEmpty() && message.isEmpty());
}

TEST_F(ObjectModelTest, LaterDefinedObjectOfTheSameNameTakesTheItem)
{
    ValidGenList list(u"Action Valid List");
    TestItem first(system.get(), u"Hold");
    TestItem second(system.get(), u"HOLD");
    list.watchObject(&first);
    list.watchObject(&second);
    first.defineAs(1);
    // The names differ only in case and so count as the same. The second object takes over the
    // item, and the list stops following the first.
    second.defineAs(1);
    EXPECT_EQ(names(list), u"HOLD");
    EXPECT_EQ(list.isWatching(&first), 0);
    // The first object is no longer followed, so defining it anew does not win the item back.
    first.defineAs(0);
    first.defineAs(1);
    EXPECT_EQ(names(list), u"HOLD");
}

TEST_F(ObjectModelTest, FullListKeepsEqualNamesOfDifferentKinds)
{
    ValidFullGenList list(u"Pane Possible Display List");
    // The third argument is the prefix of the tag. This list names its items by tag, so
    // Input::Load and Control Channel::Load can stand side by side where a ValidGenList would keep
    // just one.
    TestItem input(system.get(), u"Load", u"Input::");
    TestItem channel(system.get(), u"Load", u"Control Channel::");
    input.defineAs(1);
    channel.defineAs(1);
    // Both objects are already defined, so each becomes an item at once, in the order of watching.
    list.watchObject(&input);
    list.watchObject(&channel);
    EXPECT_EQ(names(list), u"Input::Load,Control Channel::Load");
    Text n(u"Force");
    input.setNameCB(n, nullptr);
    EXPECT_EQ(names(list), u"Input::Force,Control Channel::Load");
}

TEST_F(ObjectModelTest, ObjectOfAnotherClassChangesNothing)
{
    ValidGenList list(u"List");
    KRMSysObject plain(system.get(), nullptr);
    MStatus status(1091);
    // An object of a class other than KRMValidObject makes objectChanged return 0, with the list
    // and the caller's status left as they were.
    EXPECT_EQ(list.objectChanged(reinterpret_cast<KRMValidObject*>(static_cast<KRMSysObject*>(&plain)), &status), 0);
    EXPECT_EQ(status.getNumber(), 1091);
    EXPECT_EQ(list.getCount(), 0);
}

// One scenario of a fallback (OR) or plus list: steps on the objects F (the fallback or
// plus object), M, N and Q, and the items after each step.
struct Step
{
    // A verb, one space and the name of the target object, as in "watch M".
    const char* action;
    // The expected items after the step, in the form names() gives them.
    const char16_t* items;
};

struct Scenario
{
    const char* name;
    bool plus; // plus list, else fallback list
    // The steps run on the same objects and list, so each one starts from the state the one before
    // it left.
    std::vector<Step> steps;
};

void PrintTo(const Scenario& c, std::ostream* os) { *os << c.name << (c.plus ? " (plus list)" : " (fallback list)"); }

class FallbackAndPlusTest : public ObjectModelTest, public ::testing::WithParamInterface<Scenario>
{
};

// Plays the steps of a scenario on one list and compares all items after each. Both kinds of list
// are built, but just the one the scenario asks for is used.
TEST_P(FallbackAndPlusTest, Scenario)
{
    std::map<std::string, std::unique_ptr<TestItem>> objects;
    // The objects are undefined at first, so a scenario must define M or N before it can become an
    // item.
    for (const char* n : {"F", "M", "N", "Q"})
        objects[n] = std::make_unique<TestItem>(system.get(), Text::fromUtf8(n));
    ValidORGenList orList(u"RSK");
    ValidPlusGenList plusList(u"Plus");
    ValidGenList& list = GetParam().plus ? static_cast<ValidGenList&>(plusList) : orList;
    // The base class has no common call for the special object, so the choice between plus and
    // fallback is made here.
    auto set = [&](TestItem* o) {
        if (GetParam().plus)
            plusList.setPlusObject(o);
        else
            orList.setFallbackObject(o);
    };
    for (const Step& step : GetParam().steps) {
        std::string action = step.action;
        std::string target = action.substr(action.find(' ') + 1);
        // Asking count() first keeps an unknown name from adding an empty entry to the map. A
        // deleted object keeps its entry with a null pointer, so o is null for it as well.
        TestItem* o = objects.count(target) ? objects[target].get() : nullptr;
        if (action.starts_with("set "))
            set(o);
        else if (action.starts_with("watch "))
            list.watchObject(o);
        else if (action.starts_with("define "))
            o->defineAs(1);
        else if (action.starts_with("undefine "))
            o->defineAs(0);
        else if (action.starts_with("delete "))
            objects[target].reset();
        // The action is added to the message because a scenario checks many steps on this one
        // line.
        EXPECT_EQ(names(list), std::u16string(step.items)) << "after " << action;
    }
    // Once F is deleted the list must have forgotten it, whether it was shown at that moment,
    // hidden behind other items or never an item. The plus list is held to the same rule below.
    if (!GetParam().plus && !objects["F"]) {
        EXPECT_EQ(orList.getFallbackObject(), nullptr);
    }
    if (GetParam().plus && !objects["F"]) {
        EXPECT_EQ(plusList.getPlusObject(), nullptr);
    }
}

// The fallback shows only while no other item is there: in FallbackWhileEmpty, defining the
// watched M replaces F, and F returns once M and N are both undefined. The plus object instead
// stays in front of the others, defined or not. In PlusKeptFirst, setting Q puts it in F's place,
// and F does not come back when it is defined later.
INSTANTIATE_TEST_SUITE_P(
    Lists, FallbackAndPlusTest,
    ::testing::Values(
        Scenario{"FallbackWhileEmpty", false,
                 {{"set F", u"F"}, {"watch M", u"F"}, {"define M", u"M"}, {"define N", u"M"}, {"watch N", u"M,N"},
                  {"undefine M", u"N"}, {"undefine N", u"F"}, {"define M", u"M"}, {"undefine M", u"F"},
                  {"delete F", u""}, {"define M", u"M"}, {"undefine M", u""}}},
        Scenario{"UndefinedFallbackStays", false,
                 {{"define F", u""}, {"set F", u"F"}, {"watch F", u"F"}, {"undefine F", u"F"}}},
        Scenario{"FallbackDeletedWhileNoItem", false,
                 {{"define M", u""}, {"watch M", u"M"}, {"set F", u"M"}, {"delete F", u"M"}, {"undefine M", u""}}},
        Scenario{"FallbackDeletedWhileHidden", false,
                 {{"set F", u"F"}, {"define M", u"F"}, {"watch M", u"M"}, {"delete F", u"M"}, {"undefine M", u""}}},
        Scenario{"FallbackReplaced", false, {{"set F", u"F"}, {"set Q", u"Q"}, {"define M", u"Q"}, {"watch M", u"M"}}},
        Scenario{"PlusKeptFirst", true,
                 {{"set F", u"F"}, {"define M", u"F"}, {"watch M", u"F,M"}, {"define N", u"F,M"}, {"watch N", u"F,M,N"},
                  {"undefine F", u"F,M,N"}, {"set Q", u"Q,M,N"}, {"define F", u"Q,M,N"}, {"delete Q", u"M,N"}}},
        Scenario{"PlusDeletedWhileNoItem", true,
                 {{"set F", u"F"}, {"define M", u"F"}, {"watch M", u"F,M"}, {"delete F", u"M"}}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

} // namespace
