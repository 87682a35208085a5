#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/signals/CalcConstEdit.h"
#include "editors/signals/OutputSignalEdit.h"
#include "editors/signals/SignalAdjust.h"
#include "editors/signals/SignalDisplay.h"
#include "editors/signals/SignalEdit.h"
#include "outputs/SystemOutputSignal.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "tests/shell/ProgramFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using SignalWindows = ProgramTest;

} // namespace

// The three input-signal windows stand in their places with their menu items: the
// editor opens from the Edit menu on the first slot; the adjuster and the display
// wait for a defined signal.
TEST_F(SignalWindows, TheMenusOpenTheInputSignalWindowsInTheirPlaces)
{
    auto* edit = cvCast<SignalEdit>(views()->viewModelAt(ShellSlots::SignalEdit));
    auto* adjust = cvCast<SignalAdjust>(views()->viewModelAt(ShellSlots::SignalAdjust));
    auto* display = cvCast<SignalDisplay>(views()->viewModelAt(ShellSlots::SignalDisplay));
    ASSERT_TRUE(edit && adjust && display);
    for (ViewManager* m : std::initializer_list<ViewManager*>{edit, adjust, display})
        ASSERT_NE(m->getMenuItem(), nullptr) << m->getCaption().toUtf8();
    EXPECT_EQ(edit->getMenuItem()->label(), Text::resource(2507));
    EXPECT_EQ(adjust->getMenuItem()->label(), Text::resource(2517));
    EXPECT_EQ(display->getMenuItem()->label(), Text::resource(2523));
    EXPECT_TRUE(views()->isToolbarItemSelected(ShellSlots::SignalDisplay));

    edit->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(edit->getWindow(), nullptr);
    EXPECT_EQ(edit->getWindow()->title(), Text::resource(3400));
    auto* first = cvCast<SystemInputSignal>(system()->inputHardwareList->getItemAt(0));
    EXPECT_EQ(edit->getCurrentSlot(), first);

    EXPECT_FALSE(adjust->getMenuItem()->isItemEnabled());
    EXPECT_FALSE(display->getMenuItem()->isItemEnabled());
    adjust->getMenuItem()->trigger();
    EXPECT_EQ(adjust->getWindow(), nullptr);

    // Defining a signal enables both.
    auto* slot = cvCast<SystemInputSignal>(system()->inputHardwareList->getItemAt(6));
    ASSERT_EQ(slot->getTypeList().setSelectedName(Text::resource(3003)), 1);
    auto* input = cvCast<SensorInputSignal>(slot->getHeldSignal());
    ListItem calibration(Text::resource(3019), nullptr);
    MStatus status;
    ASSERT_EQ(input->selectSensor(&calibration, &status), 1) << status.displayText().toUtf8();
    EXPECT_TRUE(adjust->getMenuItem()->isItemEnabled());
    EXPECT_TRUE(display->getMenuItem()->isItemEnabled());
    display->getMenuItem()->trigger();
    adjust->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(display->getWindow(), nullptr);
    ASSERT_NE(adjust->getWindow(), nullptr);
    EXPECT_EQ(adjust->getCurrentSignal(), input);

    // The open windows come back with the configuration's file.
    const std::string bytes = fileBytes();
    const auto path = writeFile("signals.cvc", bytes);
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(path.string()), &status), 1)
        << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    for (int index : {ShellSlots::SignalEdit, ShellSlots::SignalAdjust, ShellSlots::SignalDisplay})
        EXPECT_NE(views()->viewModelAt(index)->getWindow(), nullptr) << index;
}

// The constant editor opens from the Edit menu on the first constant slot.
TEST_F(SignalWindows, TheConstantEditorOpensFromItsMenuItem)
{
    auto* constants = cvCast<CalcConstEdit>(views()->viewModelAt(ShellSlots::CalcConstEdit));
    ASSERT_NE(constants, nullptr);
    ASSERT_NE(constants->getMenuItem(), nullptr);
    EXPECT_EQ(constants->getMenuItem()->label(), Text::resource(2510));
    EXPECT_TRUE(constants->getMenuItem()->isItemEnabled());
    constants->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(constants->getWindow(), nullptr);
    EXPECT_EQ(constants->getWindow()->title(), Text::resource(3410));
    EXPECT_EQ(static_cast<VObject*>(constants->getCurrentSlot()),
              system()->constantHardwareList->getItemAt(0));
}

// The output editor opens from the Edit menu on the first output slot.
TEST_F(SignalWindows, TheOutputEditorOpensFromItsMenuItem)
{
    auto* outputs = cvCast<OutputSignalEdit>(views()->viewModelAt(ShellSlots::OutputSignalEdit));
    ASSERT_NE(outputs, nullptr);
    ASSERT_NE(outputs->getMenuItem(), nullptr);
    EXPECT_EQ(outputs->getMenuItem()->label(), Text::resource(2508));
    outputs->getMenuItem()->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(outputs->getWindow(), nullptr);
    EXPECT_EQ(outputs->getWindow()->title(), Text::resource(4400));
    EXPECT_EQ(static_cast<VObject*>(outputs->getCurrentSlot()), system()->outputHardwareList->getItemAt(0));
}
