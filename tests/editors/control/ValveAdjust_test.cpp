/*
 * Tests the window that adjusts the valve driver of a controller channel: what it shows for each
 * drive type, how it follows changes, and what it lets go of. The window is read by row: the
 * selector bar in row 0, the drive type's panel in row 1 and, once the setup button is pressed, a
 * setup container in row 2. The tests change the drive type, the hydraulics or a lock and then
 * look at the rows again. A new drive type replaces the panel and drops the container, so pointers
 * to either must be fetched again after it.
 */
#include "ControlWindowsFixture.h"

#include "control/valves/Driver371.h"
#include "control/valves/Driver375.h"
#include "control/valves/DriverDual371.h"
#include "editors/control/Valve371.h"
#include "editors/control/Valve375.h"
#include "editors/control/ValveDual371.h"
#include "editors/control/ValveSetup371.h"
#include "editors/control/ValveSetup375.h"
#include "editors/control/ValveSetupDual371.h"
#include "platform/parameters/Number.h"
#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VfyEditLineView.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace ctrledit;

namespace {

// panel() and setup() look the rows up at each call and keep nothing, so they stay right when the
// window is rebuilt between two calls.
class ValveAdjustTest : public ControlWindowsTest
{
protected:
    // Channel 3 (the card that takes every valve) defined with the drive type, shown.
    void showChannel3(int driveType)
    {
        // Comes first because the channel choice lists only defined channels; selecting channel 3
        // before this would fail.
        makeDefined(3, driveType);
        if (!valve)
            makeManagers();
        // May run several times in one test: the managers are made once, and the window is opened
        // only if it isn't open already.
        ASSERT_EQ(valve->channelChoice().setSelectedObject(controller(3)), 1);
        if (!valve->getWindow()) {
            ASSERT_EQ(valve->showWindow(), 1);
        }
    }
    VWindow* panel()
    {
        // Null while the window has only its selector bar.
        return windowOf(*valve)->getNumRows() > 1 ? windowOf(*valve)->controlAt(1, 0) : nullptr;
    }
    VWindow* setup()
    {
        // Null until the setup button has been pressed, and again after the panel is rebuilt.
        return windowOf(*valve)->getNumRows() > 2 ? windowOf(*valve)->controlAt(2, 0) : nullptr;
    }
    int pressSetup()
    {
        // Searches the whole window, container included, and presses only if there is exactly one
        // such button. The -1 for none or several can't be mistaken for a result the tests expect.
        auto buttons = WindowProbe(windowOf(*valve)).all<TrigButton>();
        return buttons.size() == 1 ? buttons[0]->press() : -1;
    }
    static void expectSpan(const ValvePanelParts::ValueRow& row, float low, float high)
    {
        float a = 0, b = 0;
        row.scrollBar->span(a, b);
        EXPECT_FLOAT_EQ(a, low);
        EXPECT_FLOAT_EQ(b, high);
    }
    // A page step in the trough moves the value only on a bar that pages.
    static bool pages(const ValvePanelParts::ValueRow& row)
    {
        QScrollBar* bar = row.scrollBar->scrollBar();
        // Starts half way along, so that a bar that pages has room to move up and an unchanged
        // value really means no paging.
        bar->setValue(NumberScrollBar::kSteps / 2);
        const int before = bar->value();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return bar->value() != before;
    }
};

} // namespace

TEST_F(ValveAdjustTest, EachDriveTypeShowsItsPanelAndItsSetupContainerOnce)
{
    struct Case
    {
        int driveType;
        const VClass* panel;
        const VClass* setup;
    };
    // Classes are compared by the address of their class information, so a panel of a derived
    // class would not pass for the one expected.
    const Case cases[] = {{1, &Valve371::classInfo(), &ValveSetup371::classInfo()},
                          {2, &ValveDual371::classInfo(), &ValveSetupDual371::classInfo()},
                          {3, &Valve375::classInfo(), &ValveSetup375::classInfo()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driveType);
        // From the second pass on the window is still open with the previous type's container in
        // it. The null setup() below thus also shows that changing the type removed it.
        showChannel3(c.driveType);
        ASSERT_NE(rowOf<SelectorBar>(*valve, 0), nullptr);
        ASSERT_NE(panel(), nullptr);
        EXPECT_EQ(panel()->iam(), c.panel);
        EXPECT_EQ(setup(), nullptr);
        EXPECT_EQ(pressSetup(), 1);
        ASSERT_NE(setup(), nullptr);
        EXPECT_EQ(setup()->iam(), c.setup);
        // Kept to show that the second press leaves the very same container in place, not a new
        // one in the same row.
        VWindow* container = setup();
        EXPECT_EQ(pressSetup(), 1);
        EXPECT_EQ(rowsOf(*valve), 3) << "a second press opens no second container";
        EXPECT_EQ(setup(), container);
        expectLooksRight(*valve, "drive window");
    }
    // Drive type None: no panel. The channel is then no longer defined and leaves the
    // list; with no other defined channel the window goes with it.
    chooseDrive(3, 0);
    EXPECT_EQ(valve->getWindow(), nullptr);
    EXPECT_EQ(valve->getSelectedChannel(), nullptr);
}

TEST_F(ValveAdjustTest, ADriveTypeChangeDropsTheContainerAndRebuildsThePanel)
{
    showChannel3(1);
    pressSetup();
    ASSERT_EQ(rowsOf(*valve), 3);
    // From type 1 to type 3: the rows go from three back to two, and the manager must now hold the
    // channel's new driver.
    chooseDrive(3, 3);
    EXPECT_EQ(rowsOf(*valve), 2);
    EXPECT_NE(cvCast<Valve375>(panel()), nullptr);
    EXPECT_EQ(valve->getValveDriver(), controller(3)->valveDriver);

    // A setup change of the watched choice that finds it unlocked rebuilds the panel and
    // drops the container even with the same driver.
    pressSetup();
    ASSERT_EQ(rowsOf(*valve), 3);
    // A QPointer turns null when its widget is destroyed. Comparing plain addresses would not do,
    // since a new panel could be given the old one's address.
    QPointer<VWindow> before = panel();
    // Announces a setup change without changing the drive type, so the rebuild can't be put down
    // to a new driver.
    controller(3)->driveTypeChoice.dispatchSetupChanges();
    EXPECT_EQ(rowsOf(*valve), 2);
    EXPECT_TRUE(before.isNull()) << "the panel was built anew";
    EXPECT_NE(cvCast<Valve375>(panel()), nullptr);

    // While the choice is locked (being changed) the window's contents are disabled.
    controller(3)->driveTypeChoice.lock(1);
    EXPECT_FALSE(windowOf(*valve)->isEnabled());
    controller(3)->driveTypeChoice.lock(0);
    EXPECT_TRUE(windowOf(*valve)->isEnabled());
}

TEST_F(ValveAdjustTest, TheValueRowsSpanTheDriversRangesAndOnlyTheDitherBarsPage)
{
    showChannel3(3);
    auto* p375 = cvCast<Valve375>(panel());
    ASSERT_NE(p375, nullptr);
    expectSpan(p375->row(Valve375::DitherFrequency), 19.53125f, 5000.0f);
    expectSpan(p375->row(Valve375::AcGain), 1.0f, 30.0f);
    expectSpan(p375->row(Valve375::InnerLoopPhase), -90.0f, 90.0f);
    // Only the two dither rows may page; on every other row a page step must leave the value where
    // it was.
    for (int r = 0; r < Valve375::Rows; ++r) {
        SCOPED_TRACE(r);
        const bool dither = r == Valve375::DitherAmplitude || r == Valve375::DitherFrequency;
        EXPECT_EQ(pages(p375->row(r)), dither);
    }
    EXPECT_EQ(p375->row(Valve375::Balance).caption->getText(), Text::resource(8416));
    // A gain has no unit, so code that goes through the rows must allow for a null unit box.
    EXPECT_EQ(p375->row(Valve375::AcGain).unit, nullptr);
    auto* s375 = cvCast<ValveSetup375>(setup());
    EXPECT_EQ(s375, nullptr);
    pressSetup();
    s375 = cvCast<ValveSetup375>(setup());
    ASSERT_NE(s375, nullptr);
    // Compares addresses: the group must work on the driver's own polarity choice, not on another
    // choice with the same value.
    EXPECT_EQ(s375->innerLoopPhaseGroup()->getChoice(),
              &cvCast<Driver375>(controller(3)->valveDriver)->innerLoopPolarity());

    // The 375 panel and its container go with this change, so p375 and s375 must not be used
    // below.
    chooseDrive(3, 2);
    auto* dual = cvCast<ValveDual371>(panel());
    ASSERT_NE(dual, nullptr);
    expectSpan(dual->row(ValveDual371::DitherFrequency), 19.53125f, 5000.0f);
    for (int r = 0; r < ValveDual371::Rows; ++r) {
        SCOPED_TRACE(r);
        // Relies on the order of the rows: the dither rows start at DitherAmplitude and run to the
        // end.
        EXPECT_EQ(pages(dual->row(r)), r >= ValveDual371::DitherAmplitude);
    }
    // "Combined" locks balance B; "Separate" releases it.
    pressSetup();
    auto* dualSetup = cvCast<ValveSetupDual371>(setup());
    ASSERT_NE(dualSetup, nullptr);
    // Button 1 is "Combined" and button 0 "Separate". Balance B is locked in both its edit line
    // and its scroll bar, while balance A stays usable.
    ASSERT_EQ(dualSetup->balanceControlsGroup()->press(1), 1);
    EXPECT_TRUE(dual->row(ValveDual371::BalanceB).editLine->lineEdit()->isReadOnly());
    EXPECT_FALSE(dual->row(ValveDual371::BalanceB).editLine->lineEdit()->isEnabled()) << "and it looks locked";
    EXPECT_FALSE(dual->row(ValveDual371::BalanceB).scrollBar->scrollBar()->isEnabled());
    EXPECT_TRUE(dual->row(ValveDual371::BalanceA).scrollBar->scrollBar()->isEnabled());
    ASSERT_EQ(dualSetup->balanceControlsGroup()->press(0), 1);
    EXPECT_FALSE(dual->row(ValveDual371::BalanceB).editLine->lineEdit()->isReadOnly());
    EXPECT_TRUE(dual->row(ValveDual371::BalanceB).editLine->lineEdit()->isEnabled());
}

TEST_F(ValveAdjustTest, WithHydraulicsOnTheSetUpFollowsItsLocksAndTheValuesStayUsable)
{
    showChannel3(3);
    // Opened before the hydraulics go on, because the setup button is disabled from then on.
    pressSetup();
    hydraulics(true);
    // These pointers are used again after the hydraulics go off, so neither change may rebuild the
    // panel or drop the container.
    auto* p375 = cvCast<Valve375>(panel());
    auto* s375 = cvCast<ValveSetup375>(setup());
    ASSERT_NE(p375, nullptr);
    ASSERT_NE(s375, nullptr);
    EXPECT_FALSE(p375->setupButton()->pushButton()->isEnabled());
    for (ExclusiveListGrp* g : {s375->polarityGroup(), s375->innerLoopPhaseGroup(), s375->integratorGroup(),
                                s375->rateInputGroup()})
        for (int i = 0; i < g->getNumButtons(); ++i)
            EXPECT_FALSE(g->buttonAt(i)->isEnabled());
    // Locking covers the set-up only: every value row must still take edits from both the bar and
    // the line.
    for (int r = 0; r < Valve375::Rows; ++r) {
        EXPECT_TRUE(p375->row(r).scrollBar->scrollBar()->isEnabled()) << r;
        EXPECT_FALSE(p375->row(r).editLine->lineEdit()->isReadOnly()) << r;
    }
    // Types through the window and checks the driver, which shows that an edit made with
    // hydraulics on really arrives there.
    EXPECT_TRUE(WindowProbe(windowOf(*valve)).type(p375->row(Valve375::SpoolZero).editLine, Text(u"2.5")));
    EXPECT_FLOAT_EQ(cvCast<Driver375>(controller(3)->valveDriver)->spoolZero().getValue(), 2.5f);
    hydraulics(false);
    EXPECT_TRUE(p375->setupButton()->pushButton()->isEnabled());
    EXPECT_TRUE(s375->polarityGroup()->buttonAt(0)->isEnabled());
}

TEST_F(ValveAdjustTest, NoCallbackIsLeftAfterCloseDestroyOrTheChannelGoing)
{
    showChannel3(1);
    // Both pointers are kept to compare against what the manager holds later. `driver` is not used
    // after the next change of drive type, which gives the channel another driver.
    ControllerCtrlChan* ch = controller(3);
    ValveDriver* driver = ch->valveDriver;
    ASSERT_EQ(valve->getValveDriver(), driver);
    // Closing must drop the driver and the watched choice at once, so that the trigger and the
    // drive change below find nothing of this window to call.
    valve->closeWindow();
    EXPECT_EQ(valve->getValveDriver(), nullptr);
    EXPECT_EQ(valve->getDriveTypeChoice(), nullptr);
    driver->setupTrigger.fire(); // nothing to answer it
    chooseDrive(3, 2);

    // The drive type changed while the window was closed, so showing it must fetch the channel's
    // present driver and not the one it held before.
    ASSERT_EQ(valve->showWindow(), 1);
    EXPECT_EQ(rowsOf(*valve), 2);
    EXPECT_EQ(valve->getValveDriver(), ch->valveDriver);
    valve->destroyWindow();
    EXPECT_EQ(valve->getValveDriver(), nullptr);
    EXPECT_EQ(valve->getDriveTypeChoice(), nullptr);
    EXPECT_EQ(valve->isSelectorBarPending(), 1);

    // The shown channel goes (its slot turns None): the window forgets it and its
    // driver, and shows no panel bound to what went.
    ASSERT_EQ(valve->showWindow(), 1);
    ASSERT_EQ(valve->getSelectedChannel(), ch);
    ASSERT_EQ(channelSlot(3)->getTypeChoice().setSelectedName(Text::resource(7000)), 1);
    // `ch` is compared only as an address and never followed, as the channel it pointed to has
    // left its slot.
    EXPECT_NE(valve->getSelectedChannel(), ch);
    EXPECT_EQ(valve->getValveDriver(), nullptr);
    EXPECT_EQ(valve->getWindow(), nullptr) << "no defined channel left: the window goes";
    EXPECT_EQ(valve->isViewValid(), 0);

    // A manager that goes leaves nothing behind on a channel that stays.
    makeDefined(1);
    ASSERT_EQ(valve->showWindow(), 1);
    ASSERT_EQ(valve->getSelectedChannel(), controller(1));
    // Destroys the manager while its window is open on channel 1. The calls after it have nothing
    // to compare: they pass if no callback runs into the destroyed manager.
    valve.reset();
    chooseDrive(1, 3);
    // The driver is read from the channel again because the line above has just changed the drive
    // type.
    controller(1)->valveDriver->setupTrigger.fire();
}
