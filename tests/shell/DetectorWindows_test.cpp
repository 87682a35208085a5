// The places of the detector, action, pane and load-path-stiffness windows in the
// view root: their managers in a new configuration, with the table's values, and in
// place of a record that left its manager without a System.

#include "core/system/System.h"
#include "editors/control/LPStiffViewManager.h"
#include "monitors/ActionEdit.h"
#include "monitors/AdjustUnderPeak.h"
#include "monitors/DetectorDisplay.h"
#include "monitors/ErrDetAdjust.h"
#include "monitors/RSKPEdit.h"
#include "platform/viewutil/OrderedView.h"
#include "shell/CorvantaViews.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"
#include "tests/shell/ProgramFixture.h"

#include "platform/parameters/MStatus.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using DetectorWindows = ProgramTest;

// A slot of the view root paired with the class name its manager must report through iam().
struct Place
{
    int index;
    const char* className;
};
const Place places[] = {{ShellSlots::ActionEdit, "ActionEdit"},           {ShellSlots::RSKPEdit, "RSKPEdit"},
                        {ShellSlots::ErrDetAdjust, "ErrDetAdjust"},       {ShellSlots::AdjustUnderPeak, "AdjustUnderPeak"},
                        {ShellSlots::DetectorDisplay, "DetectorDisplay"}, {ShellSlots::LPStiff, "LPStiffViewManager"}};

TEST_F(DetectorWindows, TheViewRootHoldsTheirManagersWithTheTablesValues)
{
    for (const Place& p : places) {
        ViewManager* m = views()->viewModelAt(p.index);
        // A missing manager ends the test here, before the pointer is used; the differences
        // checked below are all reported, each with its class name.
        ASSERT_NE(m, nullptr) << p.className;
        EXPECT_STREQ(m->iam()->name(), p.className);
        // A reserved manager built for the same index supplies the expected values, so the test
        // holds no captions, help numbers or bitmap names of its own to keep in step.
        ReservedViewManager table(nullptr, p.index);
        EXPECT_EQ(m->getCaption(), table.getCaption()) << p.className;
        EXPECT_EQ(m->getMenuText(), table.getMenuText()) << p.className;
        EXPECT_EQ(m->getHelpId(), table.getHelpId()) << p.className;
        EXPECT_EQ(m->getBitmapNames(), table.getBitmapNames()) << p.className;
        EXPECT_EQ(m->getAppViewManager(), views()) << p.className;
    }
    auto* display = cvCast<DetectorDisplay>(views()->viewModelAt(ShellSlots::DetectorDisplay));
    EXPECT_EQ(display->getSystem(), system());
    EXPECT_EQ(display->getFrame(), VFrame(100, 100, 615, 212));
}

TEST_F(DetectorWindows, AManagerWithoutItsSystemGivesWayKeepingItsWindowState)
{
    // What a refused record leaves: a manager of the place's class without a System.
    auto* stray = new DetectorDisplay();
    // The state is read, changed and set back whole, so that only the frame is altered. Its 130,
    // 90, 600, 200 differs from the 100, 100, 615, 212 of a new configuration, which lets the
    // check after the open tell a kept frame from a default one.
    ViewManager::WindowState state = stray->windowState();
    state.frame = VFrame(130, 90, 600, 200);
    stray->setWindowState(state);
    // The stray takes the slot before fileBytes() is called, so the bytes written to the file are
    // taken with it in place.
    views()->replaceViewManager(ShellSlots::DetectorDisplay, stray);
    MStatus status;
    ASSERT_EQ(open(writeFile("stray.cvc", fileBytes()), status), 1) << status.displayText().toUtf8();
    // The manager is looked up in its slot again, since the open may have put another one there;
    // stray is not used after this point.
    auto* display = cvCast<DetectorDisplay>(views()->viewModelAt(ShellSlots::DetectorDisplay));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getSystem(), system());
    EXPECT_EQ(display->getFrame(), VFrame(130, 90, 600, 200));
    // The window is asked for only once showWindow() has returned 1, and its rows show that the
    // manager can build its contents with the System it now has.
    ASSERT_EQ(display->showWindow(), 1);
    auto* window = dynamic_cast<OrderedView*>(display->getWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getNumRows(), 3) << "the radio group, the titles and the line of the tripped detectors";
    display->destroyWindow();
}

} // namespace
