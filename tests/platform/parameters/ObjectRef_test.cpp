// A reference to an object another owns: cleared, and its holder told, as the object
// goes; never pointed at an object already going; a holder that goes first leaves
// nothing behind in the object it named.
#include "platform/parameters/ObjectRef.h"

#include "platform/parameters/Number.h"
#include "platform/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(ObjectRef, EveryReferenceIsClearedAndItsHolderToldBeforeTheObjectIsFreed)
{
    auto named = std::make_unique<Number>();
    auto fallback = std::make_unique<Number>();
    ObjectRef<Number> first = named.get();
    ObjectRef<Number> falling = named.get();
    ObjectRef<Parameter> copy;
    std::vector<const char*> told;
    first.onGone([&] { told.push_back("first"); });
    falling.onGone([&, target = fallback.get()] {
        told.push_back("falling");
        falling = target;
    });
    copy = first;
    // What a holder sees when told: its reference already empty.
    bool sawEmpty = false;
    first.onGone([&] {
        told.push_back("first");
        sawEmpty = !first;
    });
    named.reset();
    EXPECT_TRUE(sawEmpty);
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr) << "a copy is cleared too, without a handler of its own";
    EXPECT_EQ(falling.get(), fallback.get()) << "a holder may name another object when told";
    EXPECT_EQ(told.size(), 2u);
    // The fallback goes as well: the holder's handler names it again, which is refused.
    fallback.reset();
    EXPECT_EQ(falling.get(), nullptr);
    EXPECT_EQ(told.size(), 3u);
}

TEST(ObjectRef, AHolderThatGoesFirstLeavesNothingInTheObject)
{
    Number target;
    {
        std::vector<std::unique_ptr<ObjectRef<Number>>> holders;
        for (int i = 0; i < 5; ++i)
            holders.push_back(std::make_unique<ObjectRef<Number>>(&target));
        // Going in an order other than the one they were made in.
        holders.erase(holders.begin() + 2);
        holders.erase(holders.begin());
        ObjectRef<Number> moved = *holders.back();
        holders.clear();
        EXPECT_EQ(moved.get(), &target);
        moved = nullptr;
    }
    bool told = false;
    {
        auto late = std::make_unique<ObjectRef<Number>>(&target);
        late->onGone([&] { told = true; });
    }
    // The target goes last: had any reference stayed in its list, this would touch freed memory.
    EXPECT_FALSE(told);
}

} // namespace
