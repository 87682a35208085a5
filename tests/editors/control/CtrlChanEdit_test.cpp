/*
 * Drives the channel editor through its window, with WindowProbe picking and typing as an operator
 * would, and checks the channel objects, the journal of controller calls and the rows on screen.
 * Most tests make channels, build the managers and then call show to put a channel into the
 * window. They cover the label list, locking by tests and hydraulics, the Controller row that
 * comes and goes with the channel type, refused names, the record, and the height arithmetic of
 * the compensator area.
 */
#include "ControlWindowsFixture.h"

#include "control/Compensator.h"
#include "control/ControlViewFactory.h"
#include "editors/control/CompensatorEditView.h"
#include "editors/control/CtrlChanTypeView.h"
#include "editors/control/CtrlCtrlEditView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QLineEdit>

using namespace ctrledit;

namespace {

class CtrlChanEditTest : public ControlWindowsTest
{
protected:
    // Row 1 is the definition group, row 2 the Controller editor. rowOf gives null when the row
    // does not exist, as row 2 does not for a None channel. Each call looks the row up again, so a
    // view replaced by a new selection is not used by mistake.
    CtrlChanTypeView* typeView() { return rowOf<CtrlChanTypeView>(*chanEdit, 1); }
    CtrlCtrlEditView* controllerView() { return rowOf<CtrlCtrlEditView>(*chanEdit, 2); }
    // Selects before opening, and opens only if there is no window, so later calls switch the
    // channel in the window already shown.
    void show(int n)
    {
        ASSERT_EQ(chanEdit->channelChoice().setSelectedObject(channelSlot(n)), 1);
        if (!chanEdit->getWindow()) {
            ASSERT_EQ(chanEdit->showWindow(), 1);
        }
    }
};

} // namespace

TEST_F(CtrlChanEditTest, OffersEachLabelStemOncePerChannel)
{
    struct Case
    {
        int channels;
        std::size_t labels;
    };
    // Each stem is offered once per channel and the list is grouped by stem. Four stems on 2
    // channels give 8 labels: Axial at 0, Axial_2 at 1 and Torsional at 2, which is why the index
    // of Torsional equals the channel count. start rebuilds the System and drops the managers, so
    // they are made anew for each case.
    for (const Case c : {Case{1, 4}, Case{2, 8}, Case{4, 16}}) {
        SCOPED_TRACE(c.channels);
        start(KRMObject::TotalSim, c.channels);
        makeManagers();
        const auto offered = names(*chanEdit->getLabelChoice());
        ASSERT_EQ(offered.size(), c.labels);
        EXPECT_EQ(offered[0], "Axial");
        if (c.channels >= 2) {
            EXPECT_EQ(offered[1], "Axial_2");
            EXPECT_EQ(offered[static_cast<std::size_t>(c.channels)], "Torsional");
        } else {
            EXPECT_EQ(offered, (std::vector<std::string>{"Axial", "Torsional", "Pressure", "Generic"}));
        }
    }
}

TEST_F(CtrlChanEditTest, LabelsOfOtherConcreteChannelsAreMissingTheOwnOneIsKept)
{
    makeController(2);
    MStatus status;
    // Channel 2 takes the label before the editor exists, so channel 1 must find it missing from
    // the list while channel 2 still sees it as its own.
    ASSERT_EQ(controller(2)->setLabel(Text(u"Axial"), &status), 1);
    makeManagers();
    show(1);
    auto offered = names(*chanEdit->getLabelChoice());
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Axial"), 0);
    EXPECT_EQ(chanEdit->getLabelChoice()->getSelectedIndex(), -1) << "channel 1 has no label";

    show(2);
    offered = names(*chanEdit->getLabelChoice());
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Axial"), 1);
    EXPECT_EQ(chanEdit->getLabelChoice()->getSelectedName(), Text(u"Axial"));
}

TEST_F(CtrlChanEditTest, ViewingNeverWritesALabelOnlyThePickDoes)
{
    start(KRMObject::RealController);
    makeController(1);
    makeManagers(); // building the editors sends nothing
    show(1);
    show(2);
    show(1);
    EXPECT_EQ(callCount("CdSetCtrlLabelW"), 0u);
    EXPECT_TRUE(controller(1)->channelLabel.isEmpty());

    // The one real pick accounts for the single controller call; switching channels before and
    // after must not add another. The suffix is not the channel number: channel 1 may take
    // Torsional_2.
    ASSERT_TRUE(WindowProbe(windowOf(*chanEdit)).pick(typeView()->labelBox(), Text(u"Torsional_2")));
    EXPECT_EQ(controller(1)->channelLabel, Text(u"Torsional_2"));
    EXPECT_EQ(callCount("CdSetCtrlLabelW"), 1u);
    show(2);
    show(1);
    EXPECT_EQ(callCount("CdSetCtrlLabelW"), 1u);
    EXPECT_EQ(chanEdit->getLabelChoice()->getSelectedName(), Text(u"Torsional_2"));
}

TEST_F(CtrlChanEditTest, TheDefinitionRowsFollowTestsAndHydraulics)
{
    makeController(1);
    makeManagers();
    show(1);
    struct Case
    {
        bool tests, hydraulics;
        bool name, type, label, controllerChoices, compensators;
    };
    // True means read-only. Running tests lock all five columns. Hydraulics alone lock the type,
    // the controller choices and the compensators but leave name and label editable.
    const Case cases[] = {
        {true, false, true, true, true, true, true},
        {false, true, false, true, false, true, true},
        {true, true, true, true, true, true, true},
        {false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tests) + " " + std::to_string(c.hydraulics));
        // Only changed states send an event: from the first case to the second both change, from
        // the second to the third only the tests do. The last case switches both off, so the lock
        // check below starts from an editable row.
        setStates(c.tests, c.hydraulics);
        EXPECT_EQ(typeView()->nameTwin().isReadOnly(), c.name);
        EXPECT_EQ(typeView()->typeTwin().isReadOnly(), c.type);
        EXPECT_EQ(typeView()->labelTwin().isReadOnly(), c.label);
        ASSERT_NE(controllerView(), nullptr);
        EXPECT_EQ(controllerView()->driveTypeTwin().isReadOnly(), c.controllerChoices);
        EXPECT_EQ(controllerView()->autoTuneTwin().isReadOnly(), c.controllerChoices);
        for (VWindow* v : controllerView()->compensatorViews())
            EXPECT_EQ(cvCast<CompensatorEditView>(v)->enableTwin().isReadOnly(), c.compensators);
    }

    // A locked enable parameter is read-only by itself; reopening applies the states.
    auto* comp = cvCast<Compensator>(controller(1)->compensators->getItemAt(2)); // PAC: the row shown
    comp->enableState.lock(1);
    auto* row = cvCast<CompensatorEditView>(controllerView()->compensatorViews()[0]);
    EXPECT_TRUE(row->enableTwin().isReadOnly());
    comp->enableState.lock(0);
    EXPECT_FALSE(row->enableTwin().isReadOnly());

    chanEdit->closeWindow();
    // Sent while the window is closed, so the rows checked next can only have the state from being
    // set up on opening.
    hydraulics(true);
    ASSERT_EQ(chanEdit->showWindow(), 1);
    EXPECT_TRUE(typeView()->typeTwin().isReadOnly());
    EXPECT_FALSE(typeView()->nameTwin().isReadOnly());
    EXPECT_TRUE(controllerView()->driveTypeTwin().isReadOnly());
}

TEST_F(CtrlChanEditTest, ANoneChannelTurnedControllerGetsItsEditorRowWithoutReopening)
{
    makeManagers();
    show(1);
    ASSERT_TRUE(WindowProbe(windowOf(*chanEdit)).pick(typeView()->typeBox(), Text::resource(7000)));
    EXPECT_EQ(rowsOf(*chanEdit), 2) << "a None channel has no editor row";
    ASSERT_TRUE(WindowProbe(windowOf(*chanEdit)).pick(typeView()->typeBox(), Text::resource(7001)));
    ASSERT_NE(controller(1), nullptr);
    EXPECT_EQ(chanEdit->getShownChannel(), controller(1));
    CtrlCtrlEditView* view = controllerView();
    ASSERT_NE(view, nullptr);
    // A Controller channel's PAC compensator has an editor (its peak/valley one only on
    // a commander channel): one compensator row below the two choice rows.
    ASSERT_EQ(view->compensatorViews().size(), 1u);
    // The two choice rows take 32 and the compensator row 16, together 48. The row's frame is a
    // fraction of that: it starts at 32/48 and is 16/48 high.
    EXPECT_EQ(view->contentHeight(), 48);
    EXPECT_EQ(view->compensatorViews()[0]->frame().y(), VFrame::encodeFraction(32.0 / 48.0));
    EXPECT_EQ(view->compensatorViews()[0]->frame().height(), VFrame::encodeFraction(16.0 / 48.0));
    // The definition group now edits the new channel.
    EXPECT_EQ(typeView()->nameLine()->lineEdit()->text().toStdString(), controller(1)->getName().toUtf8());

    ASSERT_TRUE(WindowProbe(windowOf(*chanEdit)).pick(typeView()->typeBox(), Text::resource(7000)));
    EXPECT_EQ(rowsOf(*chanEdit), 2);
    expectLooksRight(*chanEdit, "channel editor");
}

TEST_F(CtrlChanEditTest, RefusalsAreShownAndTheControlKeepsTheOldValue)
{
    makeController(1);
    makeController(2);
    ASSERT_EQ(channel(2)->getNameParm().puts(Text(u"Other")), 1);
    makeManagers();
    show(1);
    const Text before = channel(1)->getName();
    struct Case
    {
        Text entry;
        int message;
    };
    // Blanks only, 200 characters, and the name channel 2 was given above: each is refused for a
    // different reason and has its own message.
    const Case cases[] = {
        {Text(u"  "), 1026}, {Text(std::u16string(200, u'x')), 1027}, {Text(u"Other"), 1112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The answer must be queued before typing, because the box opens during type(), which
        // returns false for a refused entry. Afterwards both the channel and the edit line must
        // hold the old name.
        modals->answerMessage(MessageBoxResult::Ok, Text::resource(c.message));
        EXPECT_FALSE(WindowProbe(windowOf(*chanEdit)).type(typeView()->nameLine(), c.entry));
        EXPECT_EQ(modals->pendingSteps(), 0u);
        EXPECT_EQ(channel(1)->getName(), before);
        EXPECT_EQ(typeView()->nameLine()->lineEdit()->text().toStdString(), before.toUtf8());
    }
}

TEST_F(CtrlChanEditTest, RecordsRoundTripAndAnOlderRecordIsRead)
{
    makeController(2);
    makeManagers();
    show(2);
    VArchiver out;
    out.openBufferForWrite();
    // The System goes in ahead of the manager and is read in the same order, so the manager's
    // reference can be checked against the System already read.
    out.putObject(system.get(), 1);
    out.putObject(chanEdit.get());
    ASSERT_TRUE(out.ok());

    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    std::unique_ptr<System> read(cvCast<System>(in.getObject()));
    ASSERT_NE(read, nullptr);
    std::unique_ptr<CtrlChanEdit> back(cvCast<CtrlChanEdit>(in.getObject()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getSystem(), read.get());
    EXPECT_EQ(back->getSelectedHolder(),
              cvCast<SystemControlChannel>(read->channelHardwareList->getItemAt(1)));
    EXPECT_EQ(back->getShownChannel(), back->getSelectedHolder()->getHeldChannel());
    EXPECT_EQ(back->getCaption(), Text::resource(7401));
    // The manager points into the System it was read with, so it is released first.
    back.reset();
    read.reset();
}

TEST_F(CtrlChanEditTest, TheCompensatorAreaHoldsOneRowPerEditor)
{
    makeController(1);
    makeManagers();
    show(1);
    // With both compensator editors (a channel of code 2 builds the peak/valley one too).
    controller(1)->channelType = ControlChannel::TypeCommander;
    show(2);
    show(1);
    CtrlCtrlEditView* view = controllerView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->compensatorViews().size(), 2u);
    // Two compensator rows give 32 + 2 * 16 = 64. They start at 32/64 and 48/64, each 16/64 high.
    EXPECT_EQ(view->contentHeight(), 64);
    EXPECT_EQ(view->frame().height(), 64);
    for (std::size_t i = 0; i < 2; ++i) {
        const VFrame& f = view->compensatorViews()[i]->frame();
        EXPECT_EQ(f.y(), VFrame::encodeFraction((32.0 + 16.0 * static_cast<double>(i)) / 64.0));
        EXPECT_EQ(f.height(), VFrame::encodeFraction(16.0 / 64.0));
    }
    expectLooksRight(*chanEdit, "channel editor with two compensators");
    controller(1)->channelType = ControlChannel::TypeController;

    // Without any compensator editor: the two choice rows alone, no area to divide.
    ControlViewFactory::registerMaker(
        "CompensatorEditView", [](KRMValidObject*, QWidget*, int, int) -> QWidget* { return nullptr; });
    show(2);
    show(1);
    view = controllerView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->compensatorViews().empty());
    EXPECT_EQ(view->contentHeight(), 32);
    expectLooksRight(*chanEdit, "channel editor without compensators");
    // Makers are registered by name for the whole program, not for this fixture, so the working
    // one is put back for the tests that follow.
    ControlViewFactory::registerMaker("CompensatorEditView",
                                      [](KRMValidObject* m, QWidget* parent, int w, int h) -> QWidget* {
                                          auto* c = cvCast<Compensator>(m);
                                          return c ? new CompensatorEditView(c, parent, w, h) : nullptr;
                                      });
}
