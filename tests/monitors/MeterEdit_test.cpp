// The meter editor: its rows for each meter kind, retyping a slot (the definition row
// replaced before the old meter goes), a refused sensitivity, reopening, and an empty
// meter slot list.

#include "MonitorFixture.h"

#include "displays/PeakValleyMeter.h"
#include "monitors/MeterTypeView.h"
#include "monitors/PeakValleyMeterDefView.h"
#include "monitors/RMaxMinMeterDefView.h"
#include "monitors/SpanMeanMeterDefView.h"
#include "monitors/TimedMeterDefView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"

#include <QComboBox>
#include <QLineEdit>

using namespace monitortest;

// Drives the meter editor through its own controls (a kind picked in the Type box, a slot picked
// in the meter choice, a wheel notch, typed text) and compares the window's rows with the meter
// the slot then holds. Row 0 is the slot selector, and the row at index 2 is the definition row,
// which a slot of kind None does not have. A test sets up its slots and makes the views before it
// opens the window. Picking another kind replaces the held meter, so pointers to the meter and its
// row are looked up again after a pick.
class MeterEditTest : public MonitorTest
{
protected:
    VWindow* definitionRow() const
    {
        OrderedView* w = meterEdit()->window();
        // A None slot leaves two rows, so index 2 is asked for only when there are more. Null
        // therefore means either no window or no definition row.
        return w && w->getNumRows() > 2 ? w->controlAt(2, 0) : nullptr;
    }
    static int rowHeightUnits(VWindow* row) { return row->frame().height(); }
};

TEST_F(MeterEditTest, EachKindShowsItsDefinitionRow)
{
    makeViews();
    MeterEdit* e = meterEdit();
    ASSERT_EQ(e->showWindow(), 1);
    OrderedView* w = e->window();
    ASSERT_NE(cvCast<SelectorBar>(w->controlAt(0, 0)), nullptr);
    ASSERT_NE(e->typeView(), nullptr);
    EXPECT_EQ(e->getCurrentSlot(), meterSlot(0));
    EXPECT_EQ(w->getNumRows(), 2); // a None slot shows no definition row
    struct Case
    {
        int type;
        const VClass* view;
        int height;
    };
    // The cases run on one open window, so each pick replaces the meter of the case before it.
    // Kind 0 comes last to show that the row of kind 4 is taken away again.
    const Case cases[] = {{1, &TimedMeterDefView::classInfo(), 45},
                          {2, &PeakValleyMeterDefView::classInfo(), 45},
                          {3, &SpanMeanMeterDefView::classInfo(), 45},
                          {4, &RMaxMinMeterDefView::classInfo(), 28},
                          {0, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(e->typeView()->typeBox()->choose(c.type), 1);
        VWindow* row = definitionRow();
        if (!c.view) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        // The class record is compared by address, so the row has to be of exactly this class.
        EXPECT_EQ(static_cast<VWindow*>(row)->iam(), c.view);
        EXPECT_EQ(rowHeightUnits(row), c.height);
        // The display box shows the new meter's display state.
        EXPECT_EQ(e->typeView()->displayBox()->getChoice(), &meterAt(0)->enabledList);
    }
}

TEST_F(MeterEditTest, PeakValleyToNoneRemovesTheRowAndLocksTheDisplayBox)
{
    makeViews();
    MeterEdit* e = meterEdit();
    ASSERT_EQ(e->showWindow(), 1);
    ASSERT_EQ(e->typeView()->typeBox()->choose(2), 1);
    ASSERT_NE(cvCast<PeakValleyMeterDefView>(definitionRow()), nullptr);
    ASSERT_EQ(e->typeView()->typeBox()->choose(0), 1);
    EXPECT_EQ(definitionRow(), nullptr);
    EXPECT_FALSE(e->typeView()->displayBox()->comboBox()->isEnabled());
    // Back to Peak/Valley: a new group bound to the new meter.
    ASSERT_EQ(e->typeView()->typeBox()->choose(2), 1);
    auto* row = cvCast<PeakValleyMeterDefView>(definitionRow());
    ASSERT_NE(row, nullptr);
    // Compares addresses, not values: two new meters could hold equal sensitivities, but only a
    // row bound to the meter now in the slot has this parameter.
    EXPECT_EQ(row->sensitivityLine()->getParameter(), &cvCast<PeakValleyMeter>(meterAt(0))->sensitivity);
    EXPECT_TRUE(e->typeView()->displayBox()->comboBox()->isEnabled());
}

TEST_F(MeterEditTest, PickingTheKindAMeterHasKeepsTheMeter)
{
    // The run mode is static and would outlast the test; the fixture's TearDown sets it back to
    // TotalSim.
    realController();
    Meter* m = defineMeter(1, 2, axial);
    MStatus status;
    // Name and sensitivity are set by hand so that the checks after the pick can tell this meter
    // from a fresh one of the same kind.
    ASSERT_EQ(m->getNameParm().puts(Text(u"Peaks")), 1);
    ASSERT_EQ(cvCast<PeakValleyMeter>(m)->sensitivity.setValue(0.5f, &status), 1) << status.displayText().toUtf8();
    makeViews();
    MeterEdit* e = meterEdit();
    ASSERT_EQ(e->showWindow(), 1);
    // The editor opens on slot 0, and the meter is in slot 1. The boxes are fetched after this
    // selection.
    ASSERT_TRUE(e->getMeterChoice().setSelectedIndex(1));
    ChoiceBox* type = e->typeView()->typeBox();
    // Chooses the index that is already selected, here 2, so the pick names the kind the slot
    // already has.
    ASSERT_EQ(type->choose(type->getChoice()->getSelectedIndex()), 1);
    // The same meter with its signal, name and sensitivity, its row still bound to it.
    ASSERT_EQ(meterAt(1), m);
    // The ASSERT above stops the test if the slot holds another meter, because m would then point
    // to a deleted object.
    EXPECT_EQ(m->signal, axial);
    EXPECT_EQ(m->getName(), Text(u"Peaks"));
    EXPECT_FLOAT_EQ(cvCast<PeakValleyMeter>(m)->sensitivityValue, 0.5f);
    auto* row = cvCast<PeakValleyMeterDefView>(definitionRow());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->sensitivityLine()->getParameter(), &cvCast<PeakValleyMeter>(m)->sensitivity);
}

// Picking a meter puts the keyboard on its Type box; a wheel notch turned over the box
// then (scrolling past it) changes nothing. Once the operator clicks or tabs to the
// box, it shows its focus and the wheel works it.
TEST_F(MeterEditTest, TheTypeBoxTakesTheWheelOnlyOnceTheOperatorFocusedIt)
{
    realController();
    Meter* m = defineMeter(1, 2, axial);
    makeViews();
    MeterEdit* e = meterEdit();
    ASSERT_EQ(e->showWindow(), 1);
    WindowProbe probe(e->window());
    // Qt gives a widget the keyboard focus only in an active window, so this has to come before
    // the focus checks.
    ASSERT_TRUE(probe.activate());
    ASSERT_TRUE(e->getMeterChoice().setSelectedIndex(1));
    ChoiceBox* type = e->typeView()->typeBox();
    ASSERT_EQ(probe.focused(), type->comboBox()) << "the window gives the Type box the keyboard";
    // The index before the wheel is turned; both notches below are judged against it.
    const int kind = type->comboBox()->currentIndex();

    probe.turnWheel(type, -1);
    EXPECT_EQ(meterAt(1), m) << "the meter was not replaced";
    EXPECT_EQ(m->signal, axial);
    EXPECT_EQ(type->comboBox()->currentIndex(), kind);

    // Clicked away and back (or tabbed): the focus is the operator's, and shown.
    e->window()->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
    // The focus has to leave the Type box first: Qt sends no focus event when a widget that
    // already has the focus is given it again.
    e->typeView()->displayBox()->comboBox()->setFocus(Qt::MouseFocusReason);
    type->comboBox()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(probe.focused(), type->comboBox());
    // The attribute was cleared above and a mouse focus does not set it in Qt itself, so finding
    // it set shows that the box turned its focus display on.
    EXPECT_TRUE(type->comboBox()->window()->testAttribute(Qt::WA_KeyboardFocusChange));
    probe.turnWheel(type, -1);
    // This notch may have replaced the meter, so m is not touched any more and just the box's
    // index is compared.
    EXPECT_NE(type->comboBox()->currentIndex(), kind);
}

TEST_F(MeterEditTest, RefusedSensitivityIsReportedAndRestored)
{
    realController();
    Meter* m = defineMeter(1, 2, axial);
    makeViews();
    MeterEdit* e = meterEdit();
    ASSERT_EQ(e->showWindow(), 1);
    ASSERT_TRUE(e->getMeterChoice().setSelectedIndex(1));
    auto* row = cvCast<PeakValleyMeterDefView>(definitionRow());
    ASSERT_NE(row, nullptr);
    const float before = cvCast<PeakValleyMeter>(m)->sensitivity.getValue();
    krm_test::injectStatus("DrpPeakValley", 1060);
    // The answer is queued before the commit, since the scripted driver fails the test on a box it
    // does not expect.
    modals->answerMessage(1, Text::resource(1293));
    row->sensitivityLine()->lineEdit()->setText(QStringLiteral("0.5"));
    EXPECT_EQ(row->sensitivityLine()->commit(), 0);
    krm_test::clearInjections();
    EXPECT_FLOAT_EQ(cvCast<PeakValleyMeter>(meterAt(1))->sensitivity.getValue(), before);
    // An answer still waiting would mean that the refusal was never reported.
    EXPECT_EQ(modals->pendingSteps(), 0u);
}

TEST_F(MeterEditTest, ReopeningRebuildsTheRowsAndKeepsTheSlot)
{
    defineMeter(2, 3, torque);
    makeViews();
    MeterEdit* e = meterEdit();
    ASSERT_EQ(e->showWindow(), 1);
    ASSERT_EQ(static_cast<SelectorBar*>(e->window()->controlAt(0, 0))->choiceBox()->choose(2), 1);
    EXPECT_EQ(e->getCurrentSlot(), meterSlot(2));
    e->closeWindow();
    QCoreApplication::processEvents();
    // Closing marks the rows to be built again; the next showWindow builds them and clears the
    // mark.
    EXPECT_EQ(e->getRowsPending(), 1);
    // A retype while closed is followed quietly.
    ASSERT_EQ(meterSlot(2)->getTypeList().setSelectedIndex(1), 1);
    ASSERT_EQ(e->showWindow(), 1);
    EXPECT_EQ(e->getRowsPending(), 0);
    EXPECT_EQ(e->getCurrentSlot(), meterSlot(2));
    // The slot was of kind 3 when the window closed and was retyped to 1 meanwhile, so the row has
    // to follow the kind at opening.
    EXPECT_NE(cvCast<TimedMeterDefView>(definitionRow()), nullptr);
    EXPECT_EQ(e->typeView()->typeBox()->getChoice(), &meterSlot(2)->getTypeList());
}

TEST_F(MeterEditTest, ControlsStayEditableWhileTestsRunAndHydraulicsAreOn)
{
    makeViews();
    MeterEdit* e = meterEdit();
    ASSERT_EQ(e->showWindow(), 1);
    ASSERT_EQ(e->typeView()->typeBox()->choose(1), 1);
    // Both conditions are written straight into the System while the window is open, with a meter
    // already defined, and the retype to kind 4 below must still go through.
    system->runningTestCount = 1;
    system->hpsState = System::HpsHigh;
    EXPECT_TRUE(e->typeView()->typeBox()->comboBox()->isEnabled());
    ASSERT_EQ(e->typeView()->typeBox()->choose(4), 1);
    EXPECT_NE(cvCast<RMaxMinMeterDefView>(definitionRow()), nullptr);
    system->runningTestCount = 0;
    system->hpsState = System::HpsOff;
}

TEST_F(MeterEditTest, NoWindowWithoutMeterSlots)
{
    system->meterHardwareList->lock(0);
    // Removing an item hands it to the caller, who deletes it. Index 0 is right each time because
    // the list shrinks. The list is emptied before makeViews, so the editor is built on no slots
    // at all.
    while (system->meterHardwareList->getCount() > 0)
        delete system->meterHardwareList->removeItemAt(0);
    makeViews();
    MeterEdit* e = meterEdit();
    EXPECT_EQ(e->isViewValid(), 0);
    EXPECT_EQ(e->showWindow(), 0);
    EXPECT_EQ(e->getCurrentSlot(), nullptr);
}
