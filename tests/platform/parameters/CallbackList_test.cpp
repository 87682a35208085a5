#include "platform/parameters/CallbackList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Parameter.h"
#include "tests/support/ScriptedOperator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A subscriber that records its calls into a shared journal and runs an optional action.
struct Sub
{
    Sub(std::string n, std::string* j, std::function<void(Sub&)> a = {})
        : name(std::move(n)), journal(j), action(std::move(a))
    {
    }
    std::string name;
    std::string* journal;
    std::function<void(Sub&)> action;
    int calls = 0;
    int onEvent(Parameter&, MStatus*)
    {
        ++calls;
        *journal += name;
        if (action)
            action(*this);
        return 1;
    }
    int other(Parameter&, MStatus*) { return 1; }
};

using List = CallbackList<Parameter&, MStatus*>;
using CB = Callback2Ptr<int, Parameter&, MStatus*>;

TEST(CallbackList, FiresInOrderAndKeepsOneOfEqualCallbacks)
{
    std::string j;
    Sub a{"a", &j}, b{"b", &j};
    List list;
    CB* first = list.add(CB(&a, &Sub::onEvent));
    CB* again = list.add(CB(&a, &Sub::onEvent));
    EXPECT_EQ(first, again);
    list.add(&b, &Sub::onEvent);
    list.add(&a, &Sub::other); // same object, another member: another callback
    EXPECT_EQ(list.getCount(), 3);
    Parameter p;
    list.fire(p, nullptr);
    EXPECT_EQ(j, "ab");
    EXPECT_EQ(list.disconnect(CB(&a, &Sub::onEvent)), 1);
    EXPECT_EQ(list.disconnect(CB(&a, &Sub::onEvent)), 0);
    j.clear();
    list.fire(p, nullptr);
    EXPECT_EQ(j, "b");
}

TEST(CallbackList, CallbackAddedDuringFiringIsCalledInTheSameFiringAndNoneTwice)
{
    std::string j;
    List list;
    Sub late{"L", &j};
    Sub a{"a", &j, [&](Sub&) { list.add(&late, &Sub::onEvent); }};
    Sub b{"b", &j};
    list.add(&a, &Sub::onEvent);
    list.add(&b, &Sub::onEvent);
    Parameter p;
    list.fire(p, nullptr);
    // a adds L: the walk restarts, skips a (called), calls b and L.
    EXPECT_EQ(j, "abL");
    j.clear();
    list.fire(p, nullptr);
    EXPECT_EQ(j, "abL"); // a finds L already there: nothing changes
}

TEST(CallbackList, NestedFiringCallsEveryOtherCallbackAgainThenTheOuterGoesOn)
{
    std::string j;
    List list;
    Parameter p;
    Sub a{"a", &j}, c{"c", &j};
    Sub b{"b", &j, [&](Sub& self) {
              if (self.calls == 1)
                  list.fire(p, nullptr);
          }};
    list.add(&a, &Sub::onEvent);
    list.add(&b, &Sub::onEvent);
    list.add(&c, &Sub::onEvent);
    list.fire(p, nullptr);
    // Outer: a, b; inside b the nested firing calls a and c (b is running); then the
    // outer firing goes on with c.
    EXPECT_EQ(j, "abacc");
    EXPECT_EQ(b.calls, 1);
    EXPECT_FALSE(list.isFiring());
}

TEST(CallbackList, RunningCallbackIsNotEnteredAgain)
{
    std::string j;
    List list;
    Parameter p;
    int depth = 0;
    Sub a{"a", &j, [&](Sub&) {
              if (++depth < 5)
                  list.fire(p, nullptr);
          }};
    list.add(&a, &Sub::onEvent);
    list.fire(p, nullptr);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(depth, 1);
}

TEST(CallbackList, RemovalDuringFiringIsSafe)
{
    std::string j;
    List list;
    Parameter p;
    Sub b{"b", &j}, c{"c", &j};
    Sub a{"a", &j, [&](Sub&) {
              list.disconnect(CB(&b, &Sub::onEvent));
              list.disconnect(CB(&c, &Sub::onEvent));
          }};
    Sub self{"s", &j, [&](Sub& me) { list.disconnect(CB(&me, &Sub::onEvent)); }};
    list.add(&self, &Sub::onEvent);
    list.add(&a, &Sub::onEvent);
    list.add(&b, &Sub::onEvent);
    list.add(&c, &Sub::onEvent);
    list.fire(p, nullptr);
    EXPECT_EQ(j, "sa"); // the removed ones are not called; the self-removal survives (ASan)
    EXPECT_EQ(list.getCount(), 1);
    j.clear();
    list.fire(p, nullptr);
    EXPECT_EQ(j, "a");
}

TEST(CallbackList, RemovalOfTheRunningCallbackInsideANestedFiringIsSafe)
{
    std::string j;
    List list;
    Parameter p;
    Sub other{"o", &j};
    Sub a{"a", &j, [&](Sub& me) {
              list.disconnect(CB(&me, &Sub::onEvent));
              list.fire(p, nullptr); // the inner firing ends; a's copy must live on
          }};
    list.add(&a, &Sub::onEvent);
    list.add(&other, &Sub::onEvent);
    list.fire(p, nullptr);
    EXPECT_EQ(j, "aoo");
    EXPECT_EQ(list.getCount(), 1);
}

TEST(CallbackList, OffCallbacksAndOffListsCallNothing)
{
    std::string j;
    List list;
    Parameter p;
    Sub a{"a", &j}, b{"b", &j};
    CB* ca = list.add(&a, &Sub::onEvent);
    list.add(&b, &Sub::onEvent);
    ca->callbackOn(0);
    list.fire(p, nullptr);
    EXPECT_EQ(j, "b");
    ca->callbackOn(1);
    list.callbackOn(0);
    list.fire(p, nullptr);
    EXPECT_EQ(j, "b");
    list.callbackOn(1);
    list.fire(p, nullptr);
    EXPECT_EQ(j, "bab");
}

// A list of many callbacks (the system's state lists hold one per named object)
// finds them through an index: equal ones are still kept once, removals from the
// middle (also while it fires) take the right one, and the order stays that of adding.
TEST(CallbackList, LongListsKeepOneOfEqualCallbacksAndTheirOrder)
{
    std::string j;
    List list;
    Parameter p;
    std::vector<std::unique_ptr<Sub>> subs;
    for (int i = 0; i < 100; ++i)
        subs.push_back(std::make_unique<Sub>(std::string(1, static_cast<char>('0' + i % 10)), &j));
    // While firing, the first callback removes those of objects 50..59 and adds
    // object 50's again: it goes to the end and is called in the same firing.
    Sub remover{"r", &j, [&](Sub& self) {
                    if (self.calls > 1)
                        return;
                    for (std::size_t i = 50; i < 60; ++i)
                        EXPECT_EQ(list.disconnect(CB(subs[i].get(), &Sub::onEvent)), 1) << i;
                    EXPECT_EQ(list.disconnect(CB(subs[55].get(), &Sub::onEvent)), 0);
                    list.add(subs[50].get(), &Sub::onEvent);
                }};
    list.add(&remover, &Sub::onEvent);
    std::vector<CB*> added;
    for (auto& sub : subs)
        added.push_back(list.add(sub.get(), &Sub::onEvent));
    for (auto& sub : subs) // the same objects, another member: other callbacks
        list.add(sub.get(), &Sub::other);
    ASSERT_EQ(list.getCount(), 201);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        EXPECT_EQ(list.add(subs[i].get(), &Sub::onEvent), added[i]) << i;
        EXPECT_EQ(list.find(CB(subs[i].get(), &Sub::onEvent)), added[i]) << i;
    }
    EXPECT_EQ(list.getCount(), 201);

    std::string expected = "r";
    for (int i = 0; i < 100; ++i)
        if (i < 50 || i >= 60)
            expected += static_cast<char>('0' + i % 10);
    expected += "0"; // object 50, added again
    list.fire(p, nullptr);
    EXPECT_EQ(j, expected);
    EXPECT_EQ(list.getCount(), 201 - 9);
    j.clear();
    list.fire(p, nullptr);
    EXPECT_EQ(j, expected);

    // Emptied and filled again, the list finds what it holds and nothing else.
    list.removeAll();
    EXPECT_EQ(list.find(CB(subs[0].get(), &Sub::onEvent)), nullptr);
    for (std::size_t i = 0; i < 40; ++i)
        list.add(subs[i].get(), &Sub::onEvent);
    EXPECT_EQ(list.add(subs[39].get(), &Sub::onEvent), list.at(39));
    EXPECT_EQ(list.find(CB(subs[40].get(), &Sub::onEvent)), nullptr);
    EXPECT_EQ(list.getCount(), 40);
}

TEST(CallbackList, RefusedCopyIsReportedAndReturned)
{
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Failed to add callback to OrdCollect.");
    std::string j;
    Sub a{"a", &j};
    List list;
    CallbackListBase::refuseNextAddForTesting();
    CB* copy = list.add(&a, &Sub::onEvent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(list.getCount(), 0);
    ASSERT_EQ(op.messages().size(), 1u);
    EXPECT_EQ(op.messages()[0].kind, MessageKind::Error);
}

struct EventSink
{
    long last = 0;
    int onEvent(long id)
    {
        last = id;
        return 1;
    }
};

TEST(Callback, InvokingGivesZeroWithoutObjectMemberOrWhileOff)
{
    EventSink sink;
    Callback1Ptr<int, int> cb(&sink, &EventSink::onEvent); // int adapted to long
    EXPECT_EQ(cb.invoke(7), 1);
    EXPECT_EQ(sink.last, 7);
    cb.callbackOn(0);
    EXPECT_EQ(cb.invoke(8), 0);
    EXPECT_EQ(sink.last, 7);
    Callback1Ptr<int, int> none;
    EXPECT_EQ(none.invoke(1), 0);
    Callback1Ptr<int, int> noObject(static_cast<EventSink*>(nullptr), &EventSink::onEvent);
    EXPECT_EQ(noObject.invoke(1), 0);
    Callback1Ptr<int, int> copy(cb);
    EXPECT_TRUE(copy.isEqual(cb));
    EXPECT_EQ(copy.isOn(), 0); // the off flag travels with the copy
}

struct Base : VObject
{
};
struct Derived : Base
{
};
struct Watcher
{
    int seen = 0;
    int onDerived(Derived* d, MStatus*)
    {
        seen += d ? 1 : 100;
        return 1;
    }
};

TEST(Callback, DowncastingArgumentsAreChecked)
{
    Watcher w;
    Callback2Ptr<int, VObject&, MStatus*> cb(&w, &Watcher::onDerived);
    Derived d;
    Base b;
    EXPECT_EQ(cb.invoke(d, nullptr), 1);
    EXPECT_EQ(cb.invoke(b, nullptr), 0); // not a Derived: not called
    EXPECT_EQ(w.seen, 1);
}

} // namespace
