// The links a stream being read holds until its file is accepted: made in the order
// asked for, each going with an object destroyed on either side, a callback link made
// as the object whose list it joins starts going, a notice sent while callbacks wait
// sent again once after them, and an object made where a destroyed one lay starting
// with none of its links.

#include "platform/winkit/VArchiver.h"
#include "tests/platform/winkit/VArchiverFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

using archtest::ArNode;

namespace {

// A stream being read that holds its links, and the log of the links made.
class HeldLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string bytes = archtest::writeToBuffer([](VArchiver& a) { a.putLong(0); });
        ASSERT_TRUE(reader.openBufferForRead(bytes));
        ASSERT_TRUE(reader.holdLinks());
    }

    // A link of `requester` to `other`, logged as `name` when made.
    void link(const VObject* requester, const VObject* other, const std::string& name)
    {
        EXPECT_FALSE(VArchiver::linkWhenAccepted(requester, other, [this, name] { made.push_back(name); }));
    }
    // A callback of `callee` joining list `kind` of `other`.
    void follow(const VObject* callee, const VObject* other, int kind, const std::string& name)
    {
        EXPECT_FALSE(
            VArchiver::linkCallbackWhenAccepted(callee, other, kind, [this, name] { made.push_back(name); }));
    }

    VArchiver reader;
    std::vector<std::string> made;
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(HeldLinks, EachObjectGoingOrDestroyedTakesOnlyItsOwnLinksAndTheRestAreMadeInOrder)
{
    enum Event { Nothing, Destroyed, Going };
    struct Case
    {
        const char* what;
        int object; // 0 A, 1 B, 2 C
        Event event;
        Names madeAtOnce; // made by the event itself
        std::size_t waiting;
        Names madeAtAcceptance;
    };
    const std::vector<Case> cases = {
        {"nothing goes", 0, Nothing, {}, 5, {"A joins B", "C follows A", "B joins C", "A follows B", "C joins A"}},
        {"A destroyed", 0, Destroyed, {}, 1, {"B joins C"}},
        // Its own links go; the callback waiting on it joins as it goes; C's link to it waits.
        {"A going", 0, Going, {"C follows A"}, 2, {"B joins C", "C joins A"}},
        {"B destroyed", 1, Destroyed, {}, 2, {"C follows A", "C joins A"}},
        {"B going", 1, Going, {"A follows B"}, 3, {"A joins B", "C follows A", "C joins A"}},
        {"C destroyed", 2, Destroyed, {}, 2, {"A joins B", "A follows B"}},
        {"C going", 2, Going, {}, 3, {"A joins B", "B joins C", "A follows B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        made.clear();
        std::unique_ptr<ArNode> objects[3] = {std::make_unique<ArNode>(), std::make_unique<ArNode>(),
                                              std::make_unique<ArNode>()};
        ArNode* a = objects[0].get();
        ArNode* b = objects[1].get();
        ArNode* cObject = objects[2].get();
        // Links among other objects' links, so that finding one's own is not the first.
        link(a, b, "A joins B");
        follow(cObject, a, 0, "C follows A");
        link(b, cObject, "B joins C");
        follow(a, b, 1, "A follows B");
        link(cObject, a, "C joins A");
        ASSERT_EQ(reader.linksWaiting(), 5u);
        if (c.event == Destroyed)
            objects[c.object].reset();
        else if (c.event == Going)
            VArchiver::objectGoing(objects[c.object].get());
        EXPECT_EQ(made, c.madeAtOnce);
        EXPECT_EQ(reader.linksWaiting(), c.waiting);
        made.clear();
        reader.acceptLinks();
        EXPECT_EQ(made, c.madeAtAcceptance);
        EXPECT_EQ(reader.linksWaiting(), 0u);
        reader.close();
    }
}

TEST_F(HeldLinks, ANoticeWhileCallbacksWaitIsSentOnceAfterThemAndOnlyForTheirList)
{
    ArNode a, c, d;
    follow(&c, &a, 0, "C follows A");
    const auto notice = [this](const std::string& name) { return [this, name] { made.push_back(name); }; };
    VArchiver::noticeWhenAccepted(&a, 0, notice("A changed"));
    // Nothing new waits to join since: the notice waits once.
    VArchiver::noticeWhenAccepted(&a, 0, notice("A changed again"));
    // No callback waits on this list of A, nor on D at all.
    VArchiver::noticeWhenAccepted(&a, 1, notice("A renamed"));
    VArchiver::noticeWhenAccepted(&d, 0, notice("D changed"));
    follow(&d, &a, 0, "D follows A");
    VArchiver::noticeWhenAccepted(&a, 0, notice("A changed for D"));
    reader.acceptLinks();
    EXPECT_EQ(made, (Names{"C follows A", "A changed", "D follows A", "A changed for D"}));
}

TEST_F(HeldLinks, AnObjectMadeWhereADestroyedOneLayStartsWithNoneOfItsLinks)
{
    ArNode other;
    alignas(ArNode) unsigned char place[sizeof(ArNode)];
    auto* first = new (place) ArNode;
    link(first, &other, "first joins");
    follow(&other, first, 0, "other follows first");
    first->~ArNode();
    auto* second = new (place) ArNode;
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(reader.linksWaiting(), 0u);
    // No callback waits on the new object's lists: its notice is not held.
    VArchiver::noticeWhenAccepted(second, 0, [this] { made.push_back("second changed"); });
    link(second, &other, "second joins");
    reader.acceptLinks();
    EXPECT_EQ(made, (Names{"second joins"}));
    second->~ArNode();
}
