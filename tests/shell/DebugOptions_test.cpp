/*
 * Drives the debug dialog without an operator, once through its view manager and once directly.
 * The modal answers are queued before the call that opens the modal, because the checks on the
 * outcome follow as soon as that call returns.
 */
#include "ShellFixture.h"

#include "core/system/Firmware.h"
#include "shell/DebugDialog.h"
#include "shell/DebugViewManager.h"
#include "shell/ShellSlots.h"

using shelltest::ScriptedModals;
using shelltest::ShellTest;

TEST_F(ShellTest, DebugOptionsShowTheSettingsAndReportARefusedLogCall)
{
    system()->firmware = new Firmware(system());
    system()->windowUpdatesEnabled = 0;
    auto* debug = cvCast<DebugViewManager>(views()->viewModelAt(ShellSlots::Debug));
    ASSERT_NE(debug, nullptr);
    ScriptedModals modals;
    modals.runDialog([](ModalRequest& r) {
        auto* dialog = dynamic_cast<DebugDialog*>(r.dialog);
        ASSERT_NE(dialog, nullptr);
        // The switch is the inverse of windowUpdatesEnabled: the 0 set above shows as 1 here, and
        // turning it to 0 leaves the flag at 1.
        EXPECT_EQ(dialog->disableUpdatesSwitch().getState(), 1);
        EXPECT_EQ(dialog->logWindowSwitch().getState(), 0);
        // The viewer cannot start (the profile names no program folder): the failure
        // is shown and the dialog stays open.
        dialog->logWindowSwitch().setState(1);
        dialog->disableUpdatesSwitch().setState(0);
        EXPECT_EQ(dialog->ok(), 0);
        EXPECT_TRUE(dialog->isWindowOpen());
        // Cancelling does not take back the updates setting that ok() was given, as the last check
        // of the test shows.
        dialog->cancel();
    });
    modals.answerMessage(MessageBoxResult::Ok, Text::resource(1003));
    debug->showWindow();
    EXPECT_EQ(system()->firmware->isLogScreenOn(), 0);
    EXPECT_EQ(system()->windowUpdatesEnabled, 1);
}

TEST_F(ShellTest, DebugLogFileChoiceStartsFromTheLogPattern)
{
    system()->firmware = new Firmware(system());
    DebugDialog dialog(system(), nullptr, 10, 50);
    ScriptedModals modals;
    modals.chooseFile(ModalRequest::Kind::SaveFile, file("debug.log")).during = [](ModalRequest& r) {
        EXPECT_EQ(r.path, Text(u"*.log"));
    };
    dialog.selectLogFile();
    EXPECT_EQ(dialog.logFileName(), file("debug.log"));
    // A cancelled choice keeps the name chosen before.
    modals.cancelFile(ModalRequest::Kind::SaveFile);
    dialog.selectLogFile();
    EXPECT_EQ(dialog.logFileName(), file("debug.log"));
}
