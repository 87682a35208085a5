/*
 * Exercises the window that adjusts one signal and the window that lists a row for each valid
 * input, both following the same System. Signals are defined in slots through make, before or
 * after makeManagers creates the managers, and the tests then open windows, press row buttons and
 * compare the outcome with the signals and the System's lists. Pressing a name button in the
 * display carries a signal over to the adjust window. Rows belong to the window as it stands, so
 * they are looked up by signal again after a change. The last two tests run against the real
 * controller kind and cover zeroing.
 */
#include "SignalWindowsFixture.h"

#include "core/objects/InpSigVTGenList.h"
#include "editors/signals/AdjustLimitsView.h"
#include "editors/signals/PanelCalculationView.h"
#include "editors/signals/PanelExternalView.h"
#include "editors/signals/PanelInputSignalView.h"
#include "editors/signals/PanelTitleView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/TrigButton.h"
#include "signals/CalculatedInput.h"
#include "signals/CondInputSignal.h"

#include <QPointer>

using namespace sigwin;

namespace {

// Finds rows by the signal they show and slots by the type they offer, so that the tests do not
// depend on fixed positions.
class AdjustDisplayTest : public SignalWindowsTest
{
protected:
    // The display row of `signal`, none when it has none.
    PanelCalculationView* rowOf(InputSignal* signal) const
    {
        // The search has to return the more specific rows too: tests cast its result to
        // PanelInputSignalView and PanelExternalView. The display manager must exist by then,
        // because it is dereferenced here.
        for (PanelCalculationView* row : WindowProbe(windowOf(*display)).all<PanelCalculationView>())
            if (row->getSignal() == signal)
                return row;
        return nullptr;
    }
    int calcSlot() const { return firstSlotOffering(kCalculation); }
};

class AdjustDisplayRealTest : public AdjustDisplayTest
{
protected:
    // Runs instead of the base SetUp, not after it, so the first System started is already of the
    // real controller kind.
    void SetUp() override { start(KRMObject::RealController); }
};

} // namespace

TEST_F(AdjustDisplayTest, BothWindowsWaitForADefinedSignalAndCloseWithTheLast)
{
    // The managers are made while no signal is defined, so both must report an invalid view and
    // showWindow must leave them without a window.
    makeManagers();
    for (ViewManager* m : std::initializer_list<ViewManager*>{adjust.get(), display.get()}) {
        EXPECT_EQ(m->isViewValid(), 0);
        m->showWindow();
        EXPECT_EQ(m->getWindow(), nullptr) << m->getCaption().toUtf8();
    }
    InputSignal* load = make(7, kDC, u"Load", u"Force");
    ASSERT_EQ(load->isDefined(), 1);
    EXPECT_EQ(adjust->isViewValid(), 1);
    EXPECT_EQ(display->isViewValid(), 1);
    ASSERT_EQ(display->showWindow(), 1);
    ASSERT_EQ(adjust->showWindow(), 1);
    // The test selected nothing: the adjust manager took the only defined signal by itself, and
    // the view it built must show that same signal.
    EXPECT_EQ(adjust->getCurrentSignal(), load);
    ASSERT_NE(adjust->limitsView(), nullptr);
    EXPECT_EQ(adjust->limitsView()->shownSignal(), load);

    // The signal's type changes while both windows show it: nothing stays on it.
    ASSERT_EQ(slot(7)->getTypeList().setSelectedName(kNone), 1);
    // Pending events run first, so that a window whose closing is left to the event loop is gone
    // before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(adjust->getWindow(), nullptr);
    EXPECT_EQ(display->getWindow(), nullptr);
    EXPECT_TRUE(adjust->getWatchedSignals().empty());
    EXPECT_EQ(adjust->getCurrentSignal(), nullptr);
    EXPECT_EQ(adjust->isViewValid(), 0);
}

TEST_F(AdjustDisplayTest, ADisplayRowsNameButtonOpensOrSwitchesTheAdjustWindow)
{
    InputSignal* load = make(7, kDC, u"Load", u"Force");
    InputSignal* stroke = make(8, kExternal, u"Stroke", u"Length");
    makeManagers();
    ASSERT_EQ(display->showWindow(), 1);
    ASSERT_EQ(adjust->getWindow(), nullptr);
    ASSERT_NE(rowOf(stroke), nullptr);
    // With the adjust window still closed, this press has to do both jobs, open the window and
    // select the row's signal.
    rowOf(stroke)->nameButton()->press();
    ASSERT_NE(adjust->getWindow(), nullptr);
    EXPECT_EQ(adjust->getCurrentSignal(), stroke);
    EXPECT_EQ(adjust->limitsView()->shownSignal(), stroke);

    // Now the window is open already, so the press may only switch it to the other signal.
    rowOf(load)->nameButton()->press();
    EXPECT_EQ(adjust->getCurrentSignal(), load);
    // A QPointer turns null when its object is deleted. The comparisons below therefore also catch
    // a view that was destroyed and built again, even if the new one landed at the same address.
    QPointer<AdjustLimitsView> limits = adjust->limitsView();
    QPointer<VWindow> bar = windowOf(*adjust)->controlAt(0, 0);
    const int rows = windowOf(*adjust)->getNumRows();
    // Choosing the shown signal again rebuilds nothing.
    ASSERT_EQ(adjust->signalChoice().setSelectedObject(load), 1);
    rowOf(load)->nameButton()->press();
    EXPECT_EQ(adjust->limitsView(), limits.data());
    EXPECT_EQ(windowOf(*adjust)->controlAt(0, 0), bar.data());
    EXPECT_EQ(windowOf(*adjust)->getNumRows(), rows);
    EXPECT_EQ(adjust->getCurrentSignal(), load);

    // Reopening keeps the selection.
    adjust->closeWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(adjust->showWindow(), 1);
    EXPECT_EQ(adjust->getCurrentSignal(), load);
    EXPECT_EQ(adjust->limitsView()->shownSignal(), load);

    // A signal undefined no longer opens the window from its row.
    ASSERT_EQ(slot(8)->getTypeList().setSelectedName(kNone), 1);
    EXPECT_EQ(adjust->getWatchedSignals(), std::vector<InputSignal*>{load});
    EXPECT_EQ(adjust->getCurrentSignal(), load);
    expectLooksRight(*adjust, "adjust");
}

TEST_F(AdjustDisplayTest, DisplayRowsPerFamilyFollowDefinitionsRenamesAndScrolling)
{
    InputSignal* load = make(1, kDC, u"Load", u"Force");
    // Set before the input in slot 8 is made. Further down that input's row has a zero button,
    // while slot 9, an external input without this property, gets a row with none.
    krm_test::setProperty("LoadWasher", {int32_t(8)}, {int32_t(1)});
    InputSignal* washer = make(8, kExternal, u"Washer", u"Force");
    InputSignal* plain = make(9, kExternal, u"Plain", u"Length");
    const int calc = calcSlot();
    InputSignal* sum = make(calc, kCalculation, u"Sum");
    ASSERT_EQ(cvCast<CalculatedInput>(sum)->equationParm.puts(Text(u"{Load} * 2")), 1);
    ASSERT_EQ(sum->isDefined(), 1) << "a calculated input is defined with its type";
    makeManagers();
    ASSERT_EQ(display->showWindow(), 1);
    OrderedView* w = windowOf(*display);
    ASSERT_NE(cvCast<PanelTitleView>(w->controlAt(0, 0)), nullptr);
    // Row 0 is the title, so the window has one row more than the list has valid inputs: 4 inputs
    // give 5 rows.
    EXPECT_EQ(w->getNumRows(), 1 + system->inputValidList->getCount());

    auto* conditioned = cvCast<PanelInputSignalView>(rowOf(load));
    ASSERT_NE(conditioned, nullptr);
    ASSERT_NE(conditioned->zeroButton(), nullptr);
    EXPECT_EQ(conditioned->zeroButton()->getButtonText(), Text::resource(5414));
    EXPECT_NE(conditioned->rangeChoice(), nullptr);
    auto* external = cvCast<PanelExternalView>(rowOf(washer));
    ASSERT_NE(external, nullptr);
    EXPECT_NE(external->zeroButton(), nullptr);
    EXPECT_TRUE(external->zeroButton()->getButtonText().isEmpty());
    ASSERT_NE(cvCast<PanelExternalView>(rowOf(plain)), nullptr);
    EXPECT_EQ(cvCast<PanelExternalView>(rowOf(plain))->zeroButton(), nullptr);
    PanelCalculationView* calculated = rowOf(sum);
    ASSERT_NE(calculated, nullptr);
    // The exact class is compared because the other kinds of row pass as PanelCalculationView too;
    // finding a row does not prove that it is the plain kind.
    EXPECT_EQ(calculated->iam(), &PanelCalculationView::classInfo());
    EXPECT_TRUE(WindowProbe(calculated).all<TrigButton>().size() == 1u);
    EXPECT_TRUE(WindowProbe(calculated).all<NumberChoiceBox>().empty());

    // Zeroing a conditioned input outside the real controller.
    conditioned->zeroButton()->press();
    EXPECT_EQ(cvCast<CondInputSignal>(load)->zeroOffsetNumber.getValue(), 80.0f);

    // A rename changes the button's caption.
    ASSERT_EQ(load->getNameParm().puts(Text(u"Main Load")), 1);
    EXPECT_EQ(rowOf(load)->nameButton()->getButtonText(), Text(u"Main Load"));

    // A new definition rebuilds the rows under the same strip.
    InputSignal* extra = make(2, kDC, u"Extra", u"Force");
    // The window and its rows are fetched again here, since row pointers taken before the new
    // definition may no longer be valid.
    EXPECT_EQ(windowOf(*display)->getNumRows(), 1 + system->inputValidList->getCount());
    EXPECT_NE(rowOf(extra), nullptr);
    expectLooksRight(*display, "display");
}

// With more rows than the screen shows, the window scrolls, and it opens again
// scrolled where the operator left it.
TEST_F(AdjustDisplayTest, TheDisplayKeepsItsScrollPositionAcrossClosing)
{
    // Replaces the System that SetUp started, so it has to come before any signal or manager is
    // made.
    start(KRMObject::TotalSim, "Extended"); // 30 hardware inputs
    for (int n = 7; n <= 30; ++n)
        make(n, kExternal, (u"Input " + Text::number(long(n)).str()).c_str());
    // The check for n > 0 skips the loop when no slot offers a calculation; the count asserted
    // below would then fail.
    for (int n = firstSlotOffering(kCalculation); n > 0 && n <= system->inputHardwareList->getCount(); ++n) {
        auto* in =
            cvCast<CalculatedInput>(make(n, kCalculation, (u"Sum " + Text::number(long(n)).str()).c_str()));
        ASSERT_EQ(in->equationParm.puts(Text(u"{Input 7} * 2")), 1);
    }
    makeManagers();
    // Slots 7 to 30 give 24 external inputs, so the calculated ones have to supply the other 8 if
    // nothing else is defined.
    ASSERT_GE(system->inputValidList->getCount(), 32);
    ASSERT_EQ(display->showWindow(), 1);
    QCoreApplication::processEvents();
    windowOf(*display)->setScrollPosition(0, 120);
    int x = 0, y = 0;
    // The position is read back instead of being taken as 120, because the window may limit it to
    // the range it can scroll. Any value above 0 serves as the reference.
    windowOf(*display)->getScrollPosition(x, y);
    ASSERT_GT(y, 0) << "the window scrolls: " << windowOf(*display)->height() << " of "
                    << windowOf(*display)->fittedSize().height();
    display->closeWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(display->showWindow(), 1);
    QCoreApplication::processEvents();
    // Both start at -1, which cannot equal the positive y, so a call that wrote nothing would not
    // pass.
    int x2 = -1, y2 = -1;
    windowOf(*display)->getScrollPosition(x2, y2);
    EXPECT_EQ(y2, y);
}

TEST_F(AdjustDisplayRealTest, AZeroTheControllerRefusesIsShown)
{
    const int dc = firstSlotOffering(kDC);
    ASSERT_GT(dc, 0);
    InputSignal* load = make(dc, kDC, u"Load", u"Force");
    makeManagers();
    ASSERT_EQ(display->showWindow(), 1);
    auto* row = cvCast<PanelInputSignalView>(rowOf(load));
    ASSERT_NE(row, nullptr);
    // The failing status and the answer to the message must both be in place before the press,
    // which triggers the controller call and the message in one go.
    krm_test::injectStatus("CdInputAutoZero", 9);
    modals->answerMessage(MessageBoxResult::Ok, Text::resource(1050));
    EXPECT_EQ(row->zeroButton()->press(), 0);
    // No step left means that the message did appear and took its answer; the 0 returned by press
    // would not show that.
    EXPECT_EQ(modals->pendingSteps(), 0u);
}

// Auto Zero on the controller brings a reading to what the stand feels, whatever
// zero offset the input had before: pressed again, it stays there.
TEST_F(AdjustDisplayRealTest, AutoZeroBringsAnOffsetReadingBackToTheStand)
{
    krm_test::SteppedTime stepped; // the stand stands still between the readings
    // Starts again although SetUp already did, so that the System used here is started while
    // stepped time is in force.
    start(KRMObject::RealController);
    // Channel 1's load cell on its DC card, at rest: the plant's force is the reference.
    auto* load = cvCast<CondInputSignal>(make(3, kDC, u"Load", u"Force"));
    ASSERT_NE(load, nullptr);
    // A load washer on an external input that nothing on the stand drives: it reads
    // a slow sine, standing still in stepped time; zeroed, it reads nothing.
    int ext = 0;
    // Ends at the first match, because ext is then no longer 0. If it is still 0 afterwards, no
    // slot from 9 up takes an external input.
    for (int n = 9; !ext && n <= system->inputHardwareList->getCount(); ++n) {
        if (slot(n)->getTypeList().getList()->includes(kExternal))
            ext = n; // the stand wires slots 1 to 8
    }
    ASSERT_GT(ext, 0);
    krm_test::setProperty("LoadWasher", {int32_t(ext)}, {int32_t(1)});
    InputSignal* washer = make(ext, kExternal, u"Washer", u"Force");
    makeManagers();
    ASSERT_EQ(display->showWindow(), 1);
    auto* loadRow = cvCast<PanelInputSignalView>(rowOf(load));
    auto* washerRow = cvCast<PanelExternalView>(rowOf(washer));
    ASSERT_NE(loadRow, nullptr);
    ASSERT_NE(washerRow, nullptr);
    ASSERT_NE(washerRow->zeroButton(), nullptr);

    // The operator gives the load cell a zero offset of 5 %: its reading moves by it.
    const float fullScale = std::fabs(load->fullScaleMax);
    ASSERT_GT(fullScale, 0.0f);
    const float force = float(krm_test::plantState(1).force);
    ASSERT_EQ(load->zeroOffsetNumber.setValue(5.0f), 1);
    system->inputValidList->timerTick();
    // An offset of 5 % moves the reading by 0.05 of full scale: with a full scale of 1000 it must
    // stand 50 above the plant's force, give or take 1.
    EXPECT_NEAR(load->currentValue, force + 0.05f * fullScale, 1e-3f * fullScale);
    // Were the washer at zero already, the zeroing below would prove nothing.
    ASSERT_GT(std::fabs(washer->currentValue), 1e-3f) << "the sine stands away from zero";

    // An input to zero and the reading it must show afterwards: the plant's force for the load
    // cell, 0 for the washer.
    struct Case
    {
        const char* what;
        InputSignal* signal;
        TrigButton* zero;
        float stand;
    };
    for (const Case& c : {Case{"load cell", load, loadRow->zeroButton(), force},
                          Case{"load washer", washer, washerRow->zeroButton(), 0.0f}}) {
        SCOPED_TRACE(c.what);
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            ASSERT_EQ(c.zero->press(), 1);
            QCoreApplication::processEvents();
            // The test ticks the list itself, so that currentValue is a reading taken after the
            // press.
            system->inputValidList->timerTick();
            // The tolerance is a thousandth of the load cell's full scale for both signals, the
            // washer included.
            EXPECT_NEAR(c.signal->currentValue, c.stand, 1e-3f * fullScale);
        }
    }
}
