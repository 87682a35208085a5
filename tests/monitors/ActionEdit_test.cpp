// The detector action editor: one slot at a time, the name and kind with their
// read-only twins by the System's states, the hold and ramp settings rows the
// actions build, following the shown slot's replaced action, and the record.

#include "monitors/ActionEdit.h"
#include "monitors/ActionHoldView.h"
#include "monitors/ActionRampView.h"
#include "monitors/ActionTypeView.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/ActionRamp.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "tests/monitors/MonitorsFixture.h"

#include <QLineEdit>

namespace {

using windowcheck::ScriptedModals;

class ActionEditTest : public MonitorsTest
{
protected:
    void SetUp() override
    {
        MonitorsTest::SetUp();
        editor = std::make_unique<ActionEdit>(system.get(), nullptr, nullptr);
    }
    void TearDown() override
    {
        editor.reset();
        MonitorsTest::TearDown();
    }
    void show(int slot)
    {
        ASSERT_EQ(editor->showWindow(), 1);
        ASSERT_EQ(editor->actionChoice().setSelectedIndex(slot - 1), 1);
    }
    ActionTypeView* typeView() { return editor->typeView(); }
    // The read-only state of each twin of the settings row.
    static std::vector<bool> settingsReadOnly(VWindow* row)
    {
        std::vector<bool> out;
        if (auto* v = dynamic_cast<ActionSettingsView*>(row))
            for (const ReadOnlyTwin& t : v->twins())
                out.push_back(t.isReadOnly() && t.editor()->isHidden() && !t.twin()->isHidden());
        return out;
    }
    std::unique_ptr<ActionEdit> editor;
};

TEST_F(ActionEditTest, KindsWithoutSettingsShowTwoRowsAndHoldAndRampBuildTheirOwn)
{
    validChannel(1, definedInput(1, u"Load"));
    show(2);
    EXPECT_EQ(rows(*editor), 2) << "Indicate";
    EXPECT_EQ(editor->getCaption().toUtf8(), "Edit Detector Actions");
    show(5);
    EXPECT_EQ(rows(*editor), 2) << "None";
    auto* hold = changeSlot<ActionHold>(5, u"Hold");
    ASSERT_NE(hold, nullptr);
    auto* holdRow = rowOf<ActionHoldView>(*editor, 2);
    ASSERT_NE(holdRow, nullptr);
    EXPECT_EQ(holdRow->getAction(), hold);
    EXPECT_EQ(holdRow->frame().height(), 42);
    EXPECT_EQ(holdRow->frame().width(), 240);
    EXPECT_EQ(typeView()->nameLine()->getParameter(), &hold->getNameParm()) << "row 1 follows the new action";

    // Chosen in the window's own kind box: Hold to Ramp, then Ramp to None.
    OneOfList& kinds = actionSlot(5)->getTypeList();
    ASSERT_EQ(typeView()->kindBox()->choose(kinds.getList()->getIndexOfName(Text(u"Ramp"))), 1);
    auto* rampRow = rowOf<ActionRampView>(*editor, 2);
    ASSERT_NE(rampRow, nullptr);
    EXPECT_EQ(rampRow->frame().height(), 80);
    EXPECT_EQ(rampRow->getAction(), action(5));
    ASSERT_EQ(typeView()->kindBox()->choose(kinds.getList()->getIndexOfName(Text(u"None"))), 1);
    EXPECT_EQ(rows(*editor), 2);
    EXPECT_EQ(editor->getCurrentSlot(), actionSlot(5));
}

TEST_F(ActionEditTest, TheLockTableOfNameKindAndSettings)
{
    validChannel(1, definedInput(1, u"Load"));
    changeSlot<ActionHold>(5, u"Hold");
    changeSlot<ActionRamp>(6, u"Ramp");
    struct Case
    {
        bool tests, hydraulics;
        bool nameReadOnly, kindReadOnly, settingsReadOnly;
    } cases[] = {
        {true, false, true, true, true},
        {true, true, true, true, true},
        {false, true, false, true, false},
        {false, false, false, false, false},
    };
    for (int slot : {5, 6}) {
        show(slot);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "slot " << slot << " tests " << c.tests << " hydraulics " << c.hydraulics);
            if (system->testsRunning != (c.tests ? 1 : 0))
                testsRunning(c.tests);
            if (system->hydraulicsOn != (c.hydraulics ? 1 : 0))
                hydraulics(c.hydraulics);
            EXPECT_EQ(typeView()->nameTwin().isReadOnly(), c.nameReadOnly);
            EXPECT_EQ(typeView()->kindTwin().isReadOnly(), c.kindReadOnly);
            EXPECT_EQ(typeView()->kindBox()->isHidden(), c.kindReadOnly);
            const std::vector<bool> settings = settingsReadOnly(rowOf<VWindow>(*editor, 2));
            EXPECT_EQ(settings, std::vector<bool>(slot == 5 ? 1 : 3, c.settingsReadOnly));
        }
        // A settings row made while tests run starts read-only.
        testsRunning(true);
        editor->closeWindow();
        QCoreApplication::processEvents();
        show(slot);
        EXPECT_EQ(settingsReadOnly(rowOf<VWindow>(*editor, 2)), std::vector<bool>(slot == 5 ? 1 : 3, true));
        EXPECT_TRUE(typeView()->nameTwin().isReadOnly());
        testsRunning(false);
    }
}

TEST_F(ActionEditTest, ASlotReplacedWhileShownGetsItsNewRowWithoutANewSelection)
{
    validChannel(1, definedInput(1, u"Load"));
    show(7);
    changeSlot<ActionRamp>(7, u"Ramp");
    EXPECT_NE(rowOf<ActionRampView>(*editor, 2), nullptr);
    // Another slot changing does not touch the one shown.
    VWindow* row = rowOf<VWindow>(*editor, 2);
    changeSlot<ActionHold>(8, u"Hold");
    EXPECT_EQ(rowOf<VWindow>(*editor, 2), row);
    // Only the slot shown is followed.
    show(8);
    changeSlot<Action>(7, u"None");
    EXPECT_NE(rowOf<ActionHoldView>(*editor, 2), nullptr);
}

TEST_F(ActionEditTest, ANameInUseIsRefusedByTheAction)
{
    show(6);
    const std::string taken = action(5)->getName().toUtf8();
    ScriptedModals modals;
    modals.answerMessage(0);
    VfyEditLineView* line = typeView()->nameLine();
    line->lineEdit()->setText(QString::fromStdString(taken));
    EXPECT_EQ(line->commit(), 0);
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Name used by another action"}));
    EXPECT_NE(action(6)->getName().toUtf8(), taken);
}

TEST_F(ActionEditTest, RecordRebindsTheSlotListAndARefusedOneIsTold)
{
    show(4);
    editor->closeWindow();
    QCoreApplication::processEvents();
    auto back = windowcheck::writtenAndRead(*system, *editor);
    ASSERT_NE(back.manager, nullptr);
    EXPECT_EQ(back.manager->getSystem(), back.system.get());
    EXPECT_EQ(back.manager->actionChoice().getSelectedIndex(), 0) << "the list is bound again";
    EXPECT_EQ(back.manager->getCurrentSlot(), back.system->actionHardwareList->getItemAt(0));
    ASSERT_EQ(back.manager->showWindow(), 1);
    back.system->onTestApplicationEvent(19);
    EXPECT_TRUE(back.manager->typeView()->nameTwin().isReadOnly()) << "the System's callbacks are on";
    back.manager->destroyWindow();

    ScriptedModals modals;
    modals.answerMessage(0, Text(u"Invalid version of object ActionEdit."));
    ActionEdit refused;
    windowcheck::readVersion(refused, 4);
    EXPECT_EQ(refused.getSystem(), nullptr);
    EXPECT_EQ(refused.getCurrentSlot(), nullptr);
    // Two editors without a slot compare safely.
    ActionEdit other;
    EXPECT_EQ(refused.isEqual(&other), 1);
    EXPECT_EQ(refused.isEqual(editor.get()), 0);
}

class ActionEditRealTest : public ActionEditTest
{
protected:
    int runMode() const override { return KRMObject::RealController; }
};

TEST_F(ActionEditRealTest, RefusedHoldAndRampSettingsAreToldByTheActions)
{
    // The DC cards of the real station's profile are in slots 3 and 4.
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    ControlMode* mode1 = validChannel(1, load);
    changeSlot<ActionHold>(5, u"Hold");
    changeSlot<ActionRamp>(6, u"Ramp");
    ScriptedModals modals;
    modals.answerMessage(0);
    modals.answerMessage(0);
    for (auto [slot, call] : {std::pair{5, "ActSetHoldParms"}, std::pair{6, "ActSetRampParms"}}) {
        show(slot);
        ChoiceBox* box = nullptr;
        if (auto* h = rowOf<ActionHoldView>(*editor, 2))
            box = h->modeBox();
        else if (auto* r = rowOf<ActionRampView>(*editor, 2))
            box = r->modeBox();
        ASSERT_NE(box, nullptr);
        krm_test::injectStatus(call, 1061);
        EXPECT_EQ(box->choose(box->getChoice()->getList()->getIndexOfItem(mode1)), 0) << call;
        krm_test::clearInjections();
    }
    EXPECT_EQ(modals.messages(), (std::vector<std::string>{"Error in sending hold parameters (controller error 1061)",
                                        "Error in sending ramp parameters (controller error 1061)"}));
}

TEST_F(ActionEditRealTest, PickingTheKindASlotHasKeepsItsActionAndWhatIsBoundToIt)
{
    InputSignal* load = definedInput(3, u"Load");
    ASSERT_NE(load, nullptr);
    ControlMode* mode1 = validChannel(1, load);
    auto* hold = changeSlot<ActionHold>(5, u"Hold");
    MStatus status;
    ASSERT_EQ(hold->getModeChoice().setSelectedObject(mode1, &status), 1);
    auto* limits = cvCast<LimitDetector>(load->limitDetector);
    ASSERT_NE(limits, nullptr);
    auto* error = cvCast<ErrorDetector>(channel(1)->errorDetector);
    ASSERT_NE(error, nullptr);
    ASSERT_EQ(error->getActionChoice().setSelectedObject(action(2), &status), 1);
    std::vector<Action*> before;
    for (int n = 1; n <= 5; ++n)
        before.push_back(action(n));
    ASSERT_EQ(limits->getAction(), before[0]) << "a new input's limits do nothing";

    // Edit > Detector Actions: each slot's own kind picked again in the kind box.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        show(n);
        ChoiceBox* kind = typeView()->kindBox();
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->choose(kind->getChoice()->getSelectedIndex()), 1);
        EXPECT_EQ(action(n), before[static_cast<std::size_t>(n - 1)]);
    }
    EXPECT_EQ(system->fixedAction1, before[0]);
    EXPECT_EQ(system->fixedAction2, before[2]);
    EXPECT_EQ(system->fixedAction3, before[3]);
    EXPECT_EQ(channel(1)->interlockAction, before[3]);
    EXPECT_EQ(limits->getAction(), before[0]) << "still on Disabled, not moved to Indicate";
    EXPECT_EQ(error->getAction(), before[1]) << "still on Indicate";
    EXPECT_EQ(hold->entry(0).mode, mode1) << "the hold keeps its mode";

    // A new input's limit detector takes the Disabled action; the configuration saves.
    InputSignal* stroke = definedInput(4, u"Stroke");
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(cvCast<LimitDetector>(stroke->limitDetector)->getAction(), before[0]);
    editor->closeWindow();
    QCoreApplication::processEvents();
    auto back = windowcheck::writtenAndRead(*system, *editor);
    ASSERT_NE(back.system, nullptr);
}

} // namespace
