// The tuning window: its validity, the tuning group it shows for each kind of mode,
// how it follows the channel and mode lists and the mode's command source, and its
// record.
#include "tests/editors/control/TuningFixture.h"

#include "editors/control/CascTuneView.h"
#include "editors/control/ClcTuneView.h"
#include "editors/control/CtrlChanAdjust.h"
#include "editors/control/PidfSGTuneView.h"
#include "editors/control/PidfTuneView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/winkit/VArchiver.h"

namespace {

// Writes its record with version 2 under the class name of the tuning window.
class VersionTwo : public CtrlChanAdjust
{
public:
    VersionTwo(System* s, ApplicationViewManager* v) : CtrlChanAdjust(s, v, nullptr) {}
    void putTo(VArchiver& a) override
    {
        ViewManager::putTo(a);
        a.putLong(2);
        a.putLong(99);
    }
};

class CtrlChanAdjustTest : public tunetest::TuningTest
{
protected:
    std::unique_ptr<CtrlChanAdjust> makeWindow()
    {
        return std::make_unique<CtrlChanAdjust>(system.get(), views.get(), nullptr);
    }
    static const char* groupClass(CtrlChanAdjust& m)
    {
        VWindow* g = m.group();
        return g ? g->iam()->name() : "none";
    }
};

TEST_F(CtrlChanAdjustTest, WithoutADefinedChannelThereIsNoWindowUntilOneIsDefined)
{
    build(KRMObject::TotalSim);
    auto m = makeWindow();
    VMenuItem item(Text(u"&Tuning"));
    m->connectToMenuItem(&item);
    m->setValidity();
    EXPECT_EQ(m->isViewValid(), 0);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(m->showWindow(), 0);
    EXPECT_EQ(m->getWindow(), nullptr);

    definedPidf(1, 1);
    ASSERT_EQ(controller(1)->isDefined(), 1);
    EXPECT_EQ(m->isViewValid(), 1);
    EXPECT_TRUE(item.isEnabled()) << "the channel list's change re-asks the validity";
    ASSERT_EQ(m->showWindow(), 1);
    auto* window = cvCast<OrderedView>(m->getWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getNumRows(), 3);
    EXPECT_NE(cvCast<SelectorBar>(window->controlAt(0, 0)), nullptr);
    EXPECT_NE(cvCast<SelectorBar>(window->controlAt(1, 0)), nullptr);
    EXPECT_EQ(m->shownChannel(), channel(1));
    m->destroyWindow();
    item.setParent(nullptr);
}

TEST_F(CtrlChanAdjustTest, TheTuningGroupFollowsTheModesKindAndCommandSource)
{
    build(KRMObject::ControllerDefSim);
    const FourModes modes = defineFourModes();
    ASSERT_TRUE(modes.ok());
    PIDF* sg = modes.sg;
    auto m = makeWindow();
    ASSERT_EQ(m->showWindow(), 1);
    const struct
    {
        ControlMode* mode;
        const char* cls;
    } cases[] = {{modes.sg, "PidfSGTuneView"},
                 {modes.pod, "PidfTuneView"},
                 {modes.casc, "CascTuneView"},
                 {modes.clc, "ClcTuneView"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        MStatus status;
        ASSERT_EQ(m->modeChoice().setSelectedObject(c.mode, &status), 1);
        EXPECT_STREQ(groupClass(*m), c.cls);
        EXPECT_EQ(m->shownMode(), c.mode);
        checkGeometry(*m, c.cls);
    }

    // Choosing the shown mode again keeps its group.
    MStatus status;
    ASSERT_EQ(m->modeChoice().setSelectedObject(sg, &status), 1);
    VWindow* group = m->group();
    ASSERT_EQ(m->modeChoice().setSelectedObject(sg, &status), 1);
    EXPECT_EQ(m->group(), group);

    // Pod instead of the segment generator: the plain PIDF group takes the place of
    // the auto-tuning one while the mode is shown, and back.
    // (A new command source asks for the feedback again.)
    ASSERT_EQ(define(sg, u"Pod", load()), 1);
    ASSERT_EQ(sg->isDefined(), 1);
    ASSERT_EQ(m->modeChoice().setSelectedObject(sg, &status), 1);
    EXPECT_STREQ(groupClass(*m), "PidfTuneView");
    ASSERT_EQ(define(sg, u"Segment Generator", load()), 1);
    ASSERT_EQ(sg->isDefined(), 1);
    ASSERT_EQ(m->modeChoice().setSelectedObject(sg, &status), 1);
    EXPECT_STREQ(groupClass(*m), "PidfSGTuneView");
}

TEST_F(CtrlChanAdjustTest, AClcGroupShowsItsLimitChannelsUnit)
{
    build(KRMObject::TotalSim);
    CLC* clc = definedClc(1, 1);
    ASSERT_NE(clc, nullptr);
    auto m = makeWindow();
    ASSERT_EQ(m->showWindow(), 1);
    auto* view = cvCast<ClcTuneView>(m->group());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->upperUnitBox()->getParameter(), &stroke()->unitList);
    EXPECT_EQ(view->lowerUnitBox()->getParameter(), &stroke()->unitList);

    // Another limit channel: a new group on its unit.
    InputSignal* third = definedInput(5, u"Third");
    ASSERT_NE(third, nullptr);
    MStatus status;
    ASSERT_EQ(clc->getLimitChannelList().setSelectedObject(third, &status), 1);
    view = cvCast<ClcTuneView>(m->group());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->upperUnitBox()->getParameter(), &third->unitList);
}

TEST_F(CtrlChanAdjustTest, TheGroupGoesWithTheLastModeAndTheWindowWithTheLastChannel)
{
    build(KRMObject::TotalSim);
    PIDF* pidf = definedPidf(1, 1);
    ASSERT_NE(pidf, nullptr);
    // A second channel keeps the window while the first one's modes go.
    definedPidf(2, 1);
    auto m = makeWindow();
    ASSERT_EQ(m->showWindow(), 1);
    ASSERT_EQ(m->shownMode(), pidf);

    // Undefined, the mode leaves the list: the group shown is the next mode's.
    PIDF* second = definedPidf(1, 2);
    MStatus status;
    ASSERT_EQ(m->modeChoice().setSelectedObject(pidf, &status), 1);
    ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"None"), &status), 1);
    EXPECT_EQ(m->shownMode(), second);
    ASSERT_NE(cvCast<PidfSGTuneView>(m->group()), nullptr);
    EXPECT_EQ(cvCast<PidfSGTuneView>(m->group())->mode(), second);

    // Deleting a shown mode (its type changed) forgets it without touching it.
    PIDF* other = definedPidf(2, 2);
    ASSERT_EQ(m->channelChoice().setSelectedObject(channel(2), &status), 1);
    ASSERT_EQ(m->modeChoice().setSelectedObject(other, &status), 1);
    ASSERT_EQ(m->shownMode(), other);
    ASSERT_EQ(modeSlot(2, 2)->getTypeChoice().setSelectedName(Text(u"None"), &status), 1);
    EXPECT_NE(m->shownMode(), other);
    EXPECT_NE(m->getWindow(), nullptr);

    // The last channel undefined: the window closes and cannot be opened.
    for (int n : {1, 2})
        controller(n)->driveTypeChoice.setSelectedName(Text(u"None"), &status);
    EXPECT_EQ(m->getWindow(), nullptr);
    EXPECT_EQ(m->isViewValid(), 0);
    EXPECT_EQ(m->showWindow(), 0);
}

TEST_F(CtrlChanAdjustTest, ClosingAndOpeningBuildsTheRowsAgainAndKeepsTheChoice)
{
    build(KRMObject::TotalSim);
    definedPidf(1, 1);
    definedPidf(2, 1);
    auto m = makeWindow();
    ASSERT_EQ(m->showWindow(), 1);
    MStatus status;
    ASSERT_EQ(m->channelChoice().setSelectedObject(channel(2), &status), 1);
    m->getWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(m->getWindow(), nullptr);
    EXPECT_EQ(m->barsPending(), 1);
    ASSERT_EQ(m->showWindow(), 1);
    auto* window = cvCast<OrderedView>(m->getWindow());
    EXPECT_EQ(window->getNumRows(), 3);
    EXPECT_EQ(m->shownChannel(), channel(2));
    EXPECT_NE(m->group(), nullptr);
}

TEST_F(CtrlChanAdjustTest, TheRecordKeepsTheChosenChannelAndRefusesOtherVersions)
{
    build(KRMObject::TotalSim);
    definedPidf(1, 1);
    definedPidf(2, 1);
    auto m = makeWindow();
    MStatus status;
    ASSERT_EQ(m->channelChoice().setSelectedObject(channel(2), &status), 1);

    {
        auto back = writtenAndRead<CtrlChanAdjust>(*m);
        ASSERT_TRUE(back.system && back.manager);
        CtrlChanAdjust& read = *back.manager;
        EXPECT_EQ(read.getSystem(), back.system.get());
        EXPECT_EQ(read.channelChoice().getSelectedIndex(), 1);
        ASSERT_NE(read.shownChannel(), nullptr);
        EXPECT_EQ(read.shownChannel()->getName(), channel(2)->getName());
        EXPECT_EQ(read.modeChoice().getCount(), 1) << "the mode list is derived from the channel";
        back.manager.reset();
    }

    // Another version: refused with the message, nothing more read; once it has a
    // System the manager works.
    tunetest::ScriptedModals modals;
    modals.answerMessage(MessageBoxResult::Ok, Text(u"Invalid version of object CtrlChanAdjust."));
    VersionTwo two(system.get(), views.get());
    auto back = writtenAndRead<CtrlChanAdjust>(two);
    std::unique_ptr<CtrlChanAdjust>& refused = back.manager;
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->getSystem(), nullptr);
    refused->attachSystem(system.get());
    EXPECT_EQ(refused->isViewValid(), 1);
    ASSERT_EQ(refused->showWindow(), 1);
    EXPECT_NE(refused->group(), nullptr);
    ASSERT_EQ(definedPidf(1, 2) != nullptr, true);
    EXPECT_EQ(refused->modeChoice().getCount(), 2) << "its callbacks are on";
}

} // namespace
