// Filtered valid lists of a channel's control modes and of the controller channels.

#include "core/objects/CtrlerVGenList.h"
#include "core/objects/NonCLCValidGenList.h"
#include "core/objects/PIDFValidGenList.h"
#include "core/objects/RSKValOGenList.h"
#include "core/objects/SGOnlyGenList.h"
#include "tests/core/objects/ObjectDoubles.h"
#include "tests/core/objects/ObjectModelFixture.h"

#include <memory>
#include <string>

namespace {

using namespace doubles;

// Joins the item names in list order, so one comparison covers both membership and order. The
// comma goes in front of each item but the first, and a list without items leaves the string
// empty.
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

// A channel's modes: None (Command kind, no source), PIDF and CASC on the segment
// generator, CLC on the segment generator, a Command mode on the pod.
class ChannelModesTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        none = std::make_unique<ControlMode>(system.get(), u"None", ControlModeKind::SourceNone, ControlModeKind::ModeNone);
        pidf = std::make_unique<PIDF>(system.get(), u"Force PIDF");
        casc = std::make_unique<CASC>(system.get(), u"Cascade");
        clc = std::make_unique<CLC>(system.get(), u"Limited");
        pod = std::make_unique<ControlMode>(system.get(), u"Pod Command", ControlModeKind::SourcePod);
        // The two settings differ: a plus object stays in the list beside the admitted modes,
        // while a fallback object is shown only as long as no mode is admitted.
        sgOnly.setPlusObject(none.get());
        rsk.setFallbackObject(none.get());
        // The three lists watch all five modes, so what a list shows is decided by its own filter
        // and not by what it was given to watch.
        for (ControlMode* m : modes()) {
            nonClc.watchObject(m);
            sgOnly.watchObject(m);
            rsk.watchObject(m);
        }
    }
    // The modes were built on the system and must be gone before the base class takes it down.
    void TearDown() override
    {
        pod.reset();
        clc.reset();
        casc.reset();
        pidf.reset();
        none.reset();
        ObjectModelTest::TearDown();
    }
    std::vector<ControlMode*> modes() { return {none.get(), pidf.get(), casc.get(), clc.get(), pod.get()}; }
    void defineAll()
    {
        for (ControlMode* m : modes())
            m->setDefined(1);
    }

    // The lists are declared ahead of the modes, so they are destroyed after them and can still be
    // told when a mode goes.
    NonCLCValidGenList nonClc{u"Non CLC"};
    SGOnlyGenList sgOnly{u"SG Only"};
    RSKValOGenList rsk{u"RSK"};
    std::unique_ptr<ControlMode> none, pidf, casc, clc, pod;
};

TEST_F(ChannelModesTest, EachListAdmitsItsModes)
{
    EXPECT_EQ(names(sgOnly), u"None");
    EXPECT_EQ(names(rsk), u"None");
    defineAll();
    EXPECT_EQ(names(nonClc), u"Force PIDF,Cascade");
    EXPECT_EQ(names(sgOnly), u"None,Force PIDF,Cascade,Limited");
    EXPECT_EQ(names(rsk), u"Pod Command");
    // With its one admitted mode undefined, the list goes back to the fallback object.
    pod->setDefined(0);
    EXPECT_EQ(names(rsk), u"None");
}

// Changing the source to the pod adds the mode to the pod list, behind the mode already there, but
// does not remove it from the segment generator list that had admitted it.
TEST_F(ChannelModesTest, DefinedModeStaysWhenItsSourceChanges)
{
    defineAll();
    pidf->setCommandSourceKind(ControlModeKind::SourcePod);
    EXPECT_EQ(names(sgOnly), u"None,Force PIDF,Cascade,Limited");
    EXPECT_EQ(names(rsk), u"Pod Command,Force PIDF");
}

TEST_F(ObjectModelTest, OnlyControllerChannelsAreControllerListItems)
{
    CtrlerVGenList list(u"Control Channel Controller List");
    ControlChannel controller(system.get(), u"Channel 1", 1, 1);
    // This channel is watched and defined like the first; only its last argument, 0 instead of 1,
    // keeps it out.
    ControlChannel noType(system.get(), u"Channel 2", 2, 0);
    doubles::TestItem other(system.get(), u"Other");
    for (KRMValidObject* o : std::initializer_list<KRMValidObject*>{&controller, &noType, &other}) {
        list.watchObject(o);
        o->setDefined(1);
    }
    EXPECT_EQ(names(list), u"Channel 1");
}

TEST_F(ObjectModelTest, PidfListTakesDefinedPidfModesOnly)
{
    PIDFValidGenList list(u"PIDF");
    auto pidf = std::make_unique<PIDF>(system.get(), u"P");
    CASC casc(system.get(), u"C");
    doubles::TestItem other(system.get(), u"Other");
    list.watchObject(pidf.get());
    list.watchObject(&casc);
    pidf->setDefined(1);
    casc.setDefined(1);
    EXPECT_EQ(names(list), u"P");
    other.setDefined(1);
    // The status starts with a number of its own, so the check below can tell that declining an
    // object of another class returns 0 without touching the status.
    MStatus status(1091);
    EXPECT_EQ(list.objectChanged(&other, &status), 0);
    EXPECT_EQ(status.getNumber(), 1091);
    // Destroying a mode must take it out of the items and out of the watched objects, which leaves
    // only the cascade mode watched.
    pidf.reset();
    EXPECT_EQ(names(list), u"");
    EXPECT_EQ(list.getWatched().count(), 1);
}

} // namespace
