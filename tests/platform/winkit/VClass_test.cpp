/*
 * Exercises run-time class information on a small hierarchy: ClPuppy under ClDog under ClAnimal,
 * with ClCat as a second branch. The classes declare themselves with CV_CLASS and enter the
 * registry with the macros at namespace scope, so the tests share one registry and need no setup
 * of their own. They then go from names to objects with VClass, and from objects back to classes
 * with iam, isA and cvCast.
 */
#include "platform/winkit/VClass.h"
#include "platform/winkit/VObject.h"
#include "platform/winkit/VOrdCollect.h"
#include "platform/winkit/VPathString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace classtest {

class ClAnimal : public VObject
{
    CV_CLASS(ClAnimal)
};

class ClDog : public ClAnimal
{
    CV_CLASS(ClDog)
public:
    // Set by the constructor alone, so reading 3 back shows that creation by name ran it.
    int barks = 3;
};

class ClPuppy : public ClDog
{
    CV_CLASS(ClPuppy)
};

class ClCat : public ClAnimal
{
    CV_CLASS(ClCat)
};

// The base registers after its derived class here: order of registration does not matter.
CV_REGISTER(ClPuppy, ClDog)
CV_REGISTER(ClDog, ClAnimal)
CV_REGISTER_ABSTRACT(ClAnimal, VObject)
CV_REGISTER(ClCat, ClAnimal)

} // namespace classtest

using namespace classtest;

TEST(VClass, CreatesByRegisteredNameWithTheDefaultConstructor)
{
    for (const char* name : {"ClDog", "ClPuppy", "ClCat", "VOrdCollect", "VPathString"}) {
        // The caller owns what constructByName returns, hence the unique_ptr.
        std::unique_ptr<VObject> o(VClass::constructByName(name));
        ASSERT_NE(o, nullptr) << name;
        EXPECT_STREQ(o->iam()->name(), name);
    }
    std::unique_ptr<VObject> dog(VClass::constructByName("ClDog"));
    EXPECT_EQ(cvCast<ClDog>(dog.get())->barks, 3);
}

TEST(VClass, AbstractAndUnknownNamesCreateNothing)
{
    EXPECT_EQ(VClass::constructByName("ClAnimal"), nullptr);
    // An abstract class can still be found; canConstruct tells it apart from an unknown name,
    // since constructByName gives null for both.
    EXPECT_FALSE(VClass::find("ClAnimal")->canConstruct());
    EXPECT_EQ(VClass::constructByName("ClHorse"), nullptr);
    EXPECT_EQ(VClass::find(""), nullptr);
    EXPECT_EQ(VClass::find("cldog"), nullptr) << "names are exact";
}

TEST(VClass, ClassTestFollowsTheBaseChain)
{
    ClPuppy puppy;
    ClCat cat;
    struct Case
    {
        const VObject* object;
        const VClass* target;
        bool expected;
    };
    const Case cases[] = {
        {&puppy, &ClPuppy::classInfo(), true}, {&puppy, &ClDog::classInfo(), true},
        {&puppy, &ClAnimal::classInfo(), true}, {&puppy, &VObject::classInfo(), true},
        {&puppy, &ClCat::classInfo(), false},  {&cat, &ClDog::classInfo(), false},
        {&cat, &ClAnimal::classInfo(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->isA(c.target), c.expected) << c.object->iam()->name() << " is a " << c.target->name();
        // The pointer form and the name form of isA must agree in each case.
        EXPECT_EQ(c.object->isA(std::string_view(c.target->name())), c.expected) << "by name: " << c.target->name();
    }
    VObject* asObject = &puppy;
    EXPECT_EQ(cvCast<ClDog>(asObject), &puppy);
    // ClCat is a sibling branch of the puppy's chain, so the cast gives null; a null input gives
    // null too.
    EXPECT_EQ(cvCast<ClCat>(asObject), nullptr);
    EXPECT_EQ(cvCast<ClDog>(static_cast<VObject*>(nullptr)), nullptr);
    EXPECT_EQ(puppy.iam()->base(), &ClDog::classInfo());
    EXPECT_EQ(ClPuppy::classInfo().instanceSize(), sizeof(ClPuppy));
}

TEST(VClass, ListsEveryRegisteredClassOnce)
{
    auto all = VClass::all();
    for (const char* name : {"VObject", "ClAnimal", "ClDog", "ClPuppy", "ClCat", "VOrdCollect", "VPathString",
                             "VTimer", "VTokenTable", "VTokenStream", "VMessageTarget"}) {
        // Counting, not just searching, makes a class listed twice fail as well as a missing one.
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const VClass* c) { return std::string(c->name()) == name; }), 1)
            << name;
    }
    EXPECT_TRUE(VClass::duplicates().empty());
}
