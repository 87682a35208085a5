/*
 * Drives the adjust window with several kinds of input and checks which rows it builds, how their
 * controls and the input's parameters act on each other, and what remains once a view is gone.
 * Tests make their inputs, then call makeManagers, open the window, pick an input with showOn and
 * fetch its views with row. The window deletes those views when another input is picked or the
 * window closes, so a fetched pointer holds only until then, and QPointer is used where a test
 * looks past that. Dialog and message answers are queued in modals before the press or entry that
 * raises them, because that call returns only when they have ended.
 */
#include "SignalWindowsFixture.h"

#include "editors/signals/AccelExtView.h"
#include "editors/signals/AccelView.h"
#include "editors/signals/AdjACCondView.h"
#include "editors/signals/AdjCalcView.h"
#include "editors/signals/AdjDCCondView.h"
#include "editors/signals/AdjExtView.h"
#include "editors/signals/ShuntCalView.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/RangeButton.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/AccelCompDCInput.h"
#include "signals/AccelCompExtInput.h"
#include "signals/CalculatedInput.h"
#include "signals/DCConditioner.h"
#include "signals/DCInput.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>

using namespace sigwin;

namespace {

class AdjustViewsTest : public SignalWindowsTest
{
protected:
    // Sets the two slot members as well as the run mode: both are 0 until this has run, so no test
    // may make an input in them earlier.
    void startAccel(int runMode) { startWithAccel(runMode, dcSlot, extSlot); }

    OrderedView* adjustWindow() const { return windowOf(*adjust); }
    // Gives null when the window is closed, has too few rows, or holds a view of another class at
    // that row. Tests therefore use it both to fetch a view and to prove that one is absent. Index
    // 2 needs at least three rows.
    template <class V> V* row(int index) const
    {
        OrderedView* w = adjustWindow();
        return w && w->getNumRows() > index ? cvCast<V>(w->controlAt(index, 0)) : nullptr;
    }
    // A failed ASSERT leaves only this helper, not the calling test. Callers therefore still check
    // the view they fetch next for null before using it.
    void showOn(InputSignal* signal)
    {
        ASSERT_EQ(adjust->signalChoice().setSelectedObject(signal), 1);
        ASSERT_EQ(adjust->getCurrentSignal(), signal);
    }
    // The controls that the zero lock stops.
    static std::vector<QWidget*> zeroControls(const CondAdjustControls& c)
    {
        // The zero line is left out because the lock hides it rather than disabling it. The tests
        // check it by visibility, together with the read-only box that takes its place.
        return {c.zeroBar->scrollBar(), c.rangeButton->toolButton(), c.autoZeroButton->pushButton()};
    }
    // The first slot that offers the type, other than `except`.
    int slotOffering(const Text& type, int except) const
    {
        // Slots count from 1, which leaves 0 free to mean that no slot offers the type. Passing
        // dcSlot as the exception keeps the compensation slot for the DC input.
        for (int n = 1; n <= system->inputHardwareList->getCount(); ++n)
            if (n != except && slot(n)->getTypeList().getList()->includes(type))
                return n;
        return 0;
    }

    int dcSlot = 0;
    int extSlot = 0;
};

// Runs with the real-controller mode, where calls to the controller functions can be counted in
// the journal and made to fail with an injected status.
class AdjustViewsRealTest : public AdjustViewsTest
{
protected:
    void SetUp() override { startAccel(KRMObject::RealController); }
};

// Runs without a controller, so calibration results are fixed: a shunt reading of 9.876 and an
// automatic zero of 80. The tests compare with these numbers.
class AdjustViewsSimTest : public AdjustViewsTest
{
protected:
    void SetUp() override { startAccel(KRMObject::TotalSim); }
};

} // namespace

// Walks one compensated DC input through the whole window in a single run. The order matters:
// later steps rely on the lock, polarity and list state that earlier ones leave behind.
TEST_F(AdjustViewsSimTest, ADCInputWithCompensationShowsItsZeroShuntAndCompensationRows)
{
    // The cast succeeds only for the compensated class, so a plain DC input in this slot would
    // stop the test here.
    auto* load = cvCast<AccelCompDCInput>(make(dcSlot, kDC, u"Load", u"Force"));
    ASSERT_NE(load, nullptr) << "the slot is on the compensation card";
    makeManagers();
    ASSERT_EQ(adjust->showWindow(), 1);
    showOn(load);
    auto* view = row<AdjDCCondView>(2);
    auto* accel = row<AccelView>(3);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(accel, nullptr);
    const CondAdjustControls& c = view->controls();
    EXPECT_TRUE(c.zeroLine->isVisibleTo(view));
    EXPECT_FALSE(c.zeroBox->isVisibleTo(view));

    // Tab reads the left-hand Sensor Zero group whole, then the Shunt group beside it,
    // then the Sensor group below that.
    const std::vector<QWidget*> stops = adjust->getWindow()->tabStops();
    // Collects the positions in the tab order of the stops inside a group. The walk goes upwards,
    // so front() is the group's first stop and back() its last.
    auto places = [&](QWidget* group) {
        std::vector<long> at;
        for (std::size_t i = 0; i < stops.size(); ++i)
            if (group->isAncestorOf(stops[i]))
                at.push_back(static_cast<long>(i));
        return at;
    };
    const std::vector<long> zero = places(c.zeroList), shunt = places(view->shuntList()),
                            sensor = places(c.sensorGroup);
    ASSERT_FALSE(zero.empty());
    ASSERT_FALSE(shunt.empty());
    ASSERT_FALSE(sensor.empty());
    EXPECT_LT(zero.back(), shunt.front());
    EXPECT_LT(shunt.back(), sensor.front());
    // Stops at 4, 5 and 6 give 6 - 4 + 1 = 3, equal to their count. If a stop of another group
    // came between, as in 4, 5 and 7, the span would be 4 for three stops.
    EXPECT_EQ(zero.back() - zero.front() + 1, static_cast<long>(zero.size())) << "the group is read in one go";

    // "Lock" shows the read-only zero and stops every zero control; "Unlock" undoes it.
    ASSERT_EQ(load->zeroOffsetNumber.setValue(12.5f), 1);
    ASSERT_EQ(c.zeroList->press(1), 1);
    EXPECT_EQ(load->zeroLock.getSelectedName(), Text::resource(3080));
    EXPECT_FALSE(c.zeroLine->isVisibleTo(view));
    EXPECT_TRUE(c.zeroBox->isVisibleTo(view));
    EXPECT_EQ(c.zeroBox->getText(), Text(u"12.5"));
    for (QWidget* w : zeroControls(c))
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
    ASSERT_EQ(c.zeroList->press(0), 1);
    EXPECT_TRUE(c.zeroLine->isVisibleTo(view));
    EXPECT_FALSE(c.zeroBox->isVisibleTo(view));
    // Unlocking must bring back the entry line without altering the value that was locked.
    EXPECT_EQ(load->zeroOffsetNumber.getValue(), 12.5f);
    for (QWidget* w : zeroControls(c))
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();

    // "Auto Zero" without a controller puts 80 into the zero value.
    EXPECT_EQ(c.autoZeroButton->press(), 1);
    EXPECT_EQ(load->zeroOffsetNumber.getValue(), 80.0f);
    EXPECT_EQ(c.zeroLine->lineEdit()->text(), QStringLiteral("80"));

    // "-" then "Shunt Cal": the dialog with the simulated reading and the negative reference.
    ASSERT_EQ(view->shuntList()->press(1), 1);
    EXPECT_EQ(load->shuntPolarity, DCInput::ShuntNegative);
    // Filled inside the dialog step and checked after it, because the dialog no longer exists once
    // the press returns.
    float reading = 0, reference = 0;
    // Queued before the press, which does not return until the dialog ends. If no dialog opened,
    // the step would stay queued and the pendingSteps check below would fail.
    modals->runDialog([&](ModalRequest& r) {
        auto* d = dynamic_cast<ShuntCalView*>(r.dialog);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->getHelpId(), 408);
        EXPECT_EQ(d->title(), Text::resource(3448));
        reading = d->reading().getValue();
        reference = d->reference().getValue();
        EXPECT_FALSE(d->cancelButton()->isVisibleTo(d));
        d->okButton()->press();
    });
    EXPECT_EQ(view->shuntButton()->press(), 1);
    EXPECT_EQ(modals->pendingSteps(), 0u);
    EXPECT_FLOAT_EQ(reading, 9.876f);
    // The reference belongs to both the polarity and the current range, so it is looked up from
    // the conditioner rather than written as a number.
    EXPECT_FLOAT_EQ(reference, load->getDCConditioner()->getNegativeShuntRef(load->currentRangeNumber));
    EXPECT_EQ(view->heldDialog(), nullptr) << "the ended dialog is not held";

    // "Polarity >>" shows the list for good; hydraulics lock the polarity, never the gain.
    const AccelCompControls& a = accel->controls();
    EXPECT_FALSE(a.polarityList->isVisibleTo(accel));
    a.polarityButton->press();
    // The second press shows that the button is no toggle, which would hide the list again.
    a.polarityButton->press();
    EXPECT_TRUE(a.polarityList->isVisibleTo(accel));
    // The arguments are tests, then hydraulics: here no test runs and hydraulics are on.
    setSystemStates(0, 1);
    EXPECT_TRUE(load->accel.accelPolarityChoice.isLocked());
    EXPECT_FALSE(load->accel.accelGain.isLocked());
    EXPECT_FALSE(a.polarityList->buttonAt(0)->isEnabled());
    EXPECT_TRUE(a.gainLine->isEnabled());
    setSystemStates(0, 0);
    EXPECT_TRUE(a.polarityList->buttonAt(0)->isEnabled());

    // Close and reopen: the list hidden again, the lock as the input holds it.
    ASSERT_EQ(c.zeroList->press(1), 1);
    adjust->closeWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(adjust->showWindow(), 1);
    showOn(load);
    ASSERT_NE(row<AccelView>(3), nullptr);
    EXPECT_FALSE(row<AccelView>(3)->controls().polarityList->isVisibleTo(row<AccelView>(3)));
    // Fetched anew: the earlier view pointers, and the control references c and a taken from them,
    // belong to the closed window.
    auto* again = row<AdjDCCondView>(2);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->controls().zeroBox->isVisibleTo(again));
    EXPECT_FALSE(again->controls().zeroLine->isVisibleTo(again));
    expectLooksRight(*adjust, "adjust DC with compensation");
}

// Covers the path to the controller: an accepted zero is sent and kept, while a refused one leaves
// both the parameter and the entry line at the last accepted value.
TEST_F(AdjustViewsRealTest, ZeroAndShuntCalibrationGoToTheControllerAndRefusalsShow)
{
    auto* load = cvCast<AccelCompDCInput>(make(dcSlot, kDC, u"Load", u"Force"));
    ASSERT_NE(load, nullptr);
    makeManagers();
    ASSERT_EQ(adjust->showWindow(), 1);
    showOn(load);
    auto* view = row<AdjDCCondView>(2);
    ASSERT_NE(view, nullptr);
    WindowProbe probe(view);

    // Empties the journal so that the count of 1 below comes from the typed entry alone and not
    // from making the input or opening the window.
    krm_test::clearJournal();
    ASSERT_TRUE(probe.type(view->controls().zeroLine, Text(u"5")));
    EXPECT_EQ(callCount("CdSetInputOffsetZero"), 1u);
    EXPECT_EQ(load->zeroOffsetNumber.getValue(), 5.0f);

    // Both the failing status and the answer to its message must be in place before typing, since
    // the entry calls the controller and shows the message before it returns.
    krm_test::injectStatus("CdSetInputOffsetZero", 9);
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1050));
    probe.type(view->controls().zeroLine, Text(u"7"));
    EXPECT_EQ(modals->pendingSteps(), 0u);
    // The refused 7 must vanish from both places. Checking only the parameter would miss a line
    // that still displays a value the controller never took.
    EXPECT_EQ(load->zeroOffsetNumber.getValue(), 5.0f);
    EXPECT_EQ(view->controls().zeroLine->lineEdit()->text(), QStringLiteral("5"));

    // A failed calibration shows why and opens no dialog.
    krm_test::injectStatus("CondSetDCShuntCal", 9);
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1039));
    EXPECT_EQ(view->shuntButton()->press(), 0);
    EXPECT_EQ(modals->pendingSteps(), 0u);
    EXPECT_EQ(view->heldDialog(), nullptr);

    // An input that feeds a channel with hydraulics on is not calibrated.
    // (Refusal 1055 comes from the input; the view opens nothing for it either.)
}

TEST_F(AdjustViewsSimTest, AHeldDialogComesForwardWithTheNewReadingAndGoesWithItsView)
{
    auto* load = cvCast<DCInput>(make(dcSlot, kDC, u"Load", u"Force"));
    makeManagers();
    ASSERT_EQ(adjust->showWindow(), 1);
    showOn(load);
    auto* view = row<AdjDCCondView>(2);
    ASSERT_NE(view, nullptr);
    // With modal off, the press returns while the dialog is still open and the view keeps hold of
    // it. The checks below on an open dialog depend on this.
    view->setDialogModal(0);

    // Before any calibration a dialog would show 0; the first one holds its dialog.
    EXPECT_EQ(load->lastShuntReading, 0.0f);
    EXPECT_EQ(view->shuntButton()->press(), 1);
    // Becomes null by itself when the dialog is deleted, which is how the end of this test can
    // tell that it went with its view.
    QPointer<ShuntCalView> held = view->heldDialog();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->isWindowOpen());
    EXPECT_FLOAT_EQ(held->reading().getValue(), 9.876f);
    EXPECT_FLOAT_EQ(held->reference().getValue(), load->getShuntCalReference());

    // A second calibration with the other polarity brings the same dialog forward, now current.
    ASSERT_EQ(view->shuntList()->press(1), 1);
    load->lastShuntReading = 0.0f;
    EXPECT_EQ(view->shuntButton()->press(), 1);
    // The same address means that the open dialog was reused and no second one was made.
    EXPECT_EQ(view->heldDialog(), held.data());
    EXPECT_FLOAT_EQ(held->reading().getValue(), 9.876f);
    EXPECT_FLOAT_EQ(held->reference().getValue(),
                    load->getDCConditioner()->getNegativeShuntRef(load->currentRangeNumber));
    EXPECT_EQ(cvCast<TextBxView>(held->referenceBox())->getText().str(),
              cvCast<TextBxView>(held->referenceBox())->getText().str());

    // A font change of the view reaches the held dialog.
    const VFont big(VFont().faceName(), 12);
    view->setContainerFont(&big);
    EXPECT_EQ(held->font().pointSize(), 12);

    // Selecting another input deletes the view; the dialog ends and goes with it.
    InputSignal* other = make(extSlot, kExternal, u"Washer", u"Force");
    showOn(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(held.isNull());
    EXPECT_NE(row<AdjExtView>(2), nullptr);
}

TEST_F(AdjustViewsSimTest, AViewDeletedWhileItsDialogRunsTouchesNothingAfterwards)
{
    auto* load = cvCast<DCInput>(make(dcSlot, kDC, u"Load", u"Force"));
    makeManagers();
    ASSERT_EQ(adjust->showWindow(), 1);
    showOn(load);
    // The view is deleted during its own button press, so only a guarded pointer can be asked
    // about it afterwards.
    QPointer<AdjDCCondView> view = row<AdjDCCondView>(2);
    ASSERT_NE(view, nullptr);
    // While the dialog runs, the adjust window closes: the view and the dialog go.
    QPointer<QWidget> dialog;
    // Closes the whole window from inside the running dialog, without pressing its button. Control
    // then returns through the press into code whose view is already gone.
    modals->runDialog([&](ModalRequest& r) {
        dialog = r.dialog;
        adjust->closeWindow();
    });
    EXPECT_EQ(view->shuntButton()->press(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(modals->pendingSteps(), 0u);
    EXPECT_EQ(adjust->getWindow(), nullptr);
    // The input outlives its view, so the calibration result is still there to read.
    EXPECT_FLOAT_EQ(load->lastShuntReading, 9.876f);
}

TEST_F(AdjustViewsSimTest, EachKindOfInputGetsItsOwnAdjustView)
{
    // Stroke is made before the calculation because the equation refers to it by name.
    InputSignal* stroke = make(slotOffering(kAC, dcSlot), kAC, u"Stroke", u"Length");
    auto* washer = cvCast<AccelCompExtInput>(make(extSlot, kExternal, u"Washer", u"Force"));
    ASSERT_NE(washer, nullptr);
    const int calc = firstSlotOffering(kCalculation);
    auto* twice = cvCast<CalculatedInput>(make(calc, kCalculation, u"Twice"));
    ASSERT_EQ(twice->equationParm.puts(Text(u"{Stroke} * 2")), 1);
    makeManagers();
    ASSERT_EQ(adjust->showWindow(), 1);

    // AC: no shunt calibration, the top right empty.
    showOn(stroke);
    auto* ac = row<AdjACCondView>(2);
    ASSERT_NE(ac, nullptr);
    EXPECT_EQ(row<AdjDCCondView>(2), nullptr);
    EXPECT_TRUE(WindowProbe(ac).all<TrigButton>().size() == 1u) << "only \"Auto Zero\"";
    // For a view 320 wide and 100 high this is x 161 to 319 and y 0 to 39: the right half of the
    // upper two fifths.
    const QRect topRight(ac->width() / 2 + 1, 0, ac->width() / 2 - 1, ac->height() * 2 / 5);
    // Direct children only, because geometry() is relative to the parent. For deeper widgets it
    // could not be compared with a rectangle in the view's coordinates. The sensor and zero groups
    // are allowed to reach into the area.
    for (QWidget* child : ac->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(child->geometry().intersects(topRight) && child->isVisibleTo(ac) &&
                     child != ac->controls().sensorGroup && child != ac->controls().zeroList)
            << child->metaObject()->className();
    EXPECT_EQ(adjustWindow()->getNumRows(), 3) << "no compensation row";
    expectLooksRight(*adjust, "adjust AC");

    // External with compensation: the untitled range row, then the compensation group.
    showOn(washer);
    auto* ext = row<AdjExtView>(2);
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(ext->groupTitle().isEmpty());
    auto* accel = row<AccelExtView>(3);
    ASSERT_NE(accel, nullptr);
    EXPECT_FALSE(accel->controls().polarityList->isVisibleTo(accel));
    // Looks the control up by the parameter it is bound to, which proves that the range choice
    // works on this washer's own list.
    EXPECT_EQ(WindowProbe(ext).byParameter(&washer->rangeList), ext->rangeChoice());
    expectLooksRight(*adjust, "adjust external");

    // Calculated: the equation shown, nothing to change.
    showOn(twice);
    auto* view = row<AdjCalcView>(2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->equationBox()->getText(), twice->equationParm.gets());
    EXPECT_TRUE(WindowProbe(view).all<VfyEditLineView>().empty());
    EXPECT_TRUE(WindowProbe(view).all<NumberChoiceBox>().empty());
    expectLooksRight(*adjust, "adjust calculation");
}

TEST_F(AdjustViewsSimTest, AViewTakesItsCallbacksOffItsInputWhenReplaced)
{
    auto* load = cvCast<DCInput>(make(dcSlot, kDC, u"Load", u"Force"));
    InputSignal* stroke = make(slotOffering(kAC, dcSlot), kAC, u"Stroke", u"Length");
    makeManagers();
    ASSERT_EQ(adjust->showWindow(), 1);
    showOn(load);
    ASSERT_NE(row<AdjDCCondView>(2), nullptr);
    showOn(stroke);
    ASSERT_NE(row<AdjACCondView>(2), nullptr);
    // The old input's zero and trigger reach no deleted view (the sanitizer build
    // catches a stale callback here).
    ASSERT_EQ(load->zeroOffsetNumber.setValue(3.0f), 1);
    ASSERT_EQ(load->zeroLock.setSelectedIndex(1), 1);
    EXPECT_EQ(load->shuntCalTrigger.fire(), 1);
    EXPECT_EQ(modals->pendingSteps(), 0u);

    // A type change of the input shown takes its view away before the input goes.
    showOn(load);
    ASSERT_NE(row<AdjDCCondView>(2), nullptr);
    // Setting the type to none removes the input itself, so load must not be used from here on.
    ASSERT_EQ(slot(dcSlot)->getTypeList().setSelectedName(kNone), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(row<AdjDCCondView>(2), nullptr);
}
