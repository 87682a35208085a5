// File > Open on the controller while the configuration on screen, itself read from a
// file, has its windows open and its scope running: the windows of the configuration
// on screen close, and its scope stops, while it still holds the controller; the
// file's configuration then takes the controller, and nothing of the replaced one
// reaches the controller afterwards. A file that does not load gives the operator the
// windows back. Built on the program's application object and view root, in run mode 3.

#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/TextView.h"
#include "platform/viewutil/VMenuItem.h"
#include "shell/CVConfigPreview.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/signals/ConfigurationSlots.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

class OpenOverOpenWindowsTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot)); }
    void TearDown() override { endProgram(); }

    CvScope* scope() { return cvCast<CvScope>(system().scopeList->getItemAt(0)); }

    // A scope over two inputs and the time, its display open from the Display menu,
    // saved to a file and opened again: the configuration on screen is the file's.
    void scopeOnScreenFromAFile()
    {
        InputSignal* load = configslots::definedInput(system(), 3, u"Load");
        InputSignal* stroke = configslots::definedInput(system(), 4, u"Stroke");
        ASSERT_TRUE(load && stroke);
        MStatus status;
        ASSERT_EQ(scope()->channelAt(0)->signalList.setSelectedObject(system().timeSignal, &status), 1);
        ASSERT_EQ(scope()->channelAt(1)->signalList.setSelectedObject(load, &status), 1);
        ASSERT_EQ(scope()->channelAt(2)->signalList.setSelectedObject(stroke, &status), 1);
        ASSERT_EQ(scope()->isDefined(), 1);
        showFromMenu(ShellSlots::ScopeDisplay);
        showFromMenu(ShellSlots::SignalDisplay);
        file = Text::fromUtf8((station->dir() / "scope.cvc").string());
        ASSERT_EQ(app->archiveApplication(file, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(app->restoreApplication(file, &status), 1) << status.displayText().toUtf8();
        letGo();
        ASSERT_NE(manager(ShellSlots::ScopeDisplay)->getWindow(), nullptr);
        ASSERT_NE(manager(ShellSlots::SignalDisplay)->getWindow(), nullptr);
    }
    void showFromMenu(int slot)
    {
        VMenuItem* item = manager(slot)->getMenuItem();
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(item->isItemEnabled(), 1);
        item->trigger();
        letGo();
        ASSERT_NE(manager(slot)->getWindow(), nullptr);
    }
    static bool callsTo(const std::vector<std::string>& calls, const std::string& prefix)
    {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    Text file;
};

} // namespace

TEST_F(OpenOverOpenWindowsTest, TheScopeStopsBeforeTheFileTakesTheControllerAndNothingFollows)
{
    ASSERT_NO_FATAL_FAILURE(scopeOnScreenFromAFile());
    CvScope* running = scope();
    MStatus status;
    ASSERT_EQ(running->setState(CvScope::Running, &status), 1) << status.displayText().toUtf8();
    System* replaced = &system();

    krm_test::clearJournal();
    openFromFileMenu(file);
    ASSERT_NE(&system(), replaced);
    // The replaced scope was stopped before the file's configuration took the
    // controller (its firmware download resets the box).
    const std::vector<std::string> duringOpen = krm_test::calls();
    const auto stop = std::find_if(duringOpen.begin(), duringOpen.end(),
                                   [](const std::string& c) { return c.rfind("DrpStop", 0) == 0; });
    const auto reset = std::find_if(duringOpen.begin(), duringOpen.end(),
                                    [](const std::string& c) { return c.rfind("MciResetBoxW", 0) == 0; });
    ASSERT_NE(stop, duringOpen.end());
    ASSERT_NE(reset, duringOpen.end());
    EXPECT_LT(stop - duringOpen.begin(), reset - duringOpen.begin());

    // Once the open returned, the replaced configuration and its windows go without a
    // call: no box about the scope, the file's scope untouched.
    krm_test::clearJournal();
    letGo();
    EXPECT_FALSE(callsTo(krm_test::calls(), "Drp")) << "a replaced window called the controller";
    // No box at all (the file was opened over no change: no save question either).
    EXPECT_TRUE(modals.messages().empty()) << modals.messages().front();
    EXPECT_NE(manager(ShellSlots::ScopeDisplay)->getWindow(), nullptr);
    EXPECT_NE(manager(ShellSlots::SignalDisplay)->getWindow(), nullptr);
}

TEST_F(OpenOverOpenWindowsTest, AFileThatDoesNotLoadGivesTheWindowsBack)
{
    ASSERT_NO_FATAL_FAILURE(scopeOnScreenFromAFile());
    System* onScreen = &system();
    ASSERT_NO_FATAL_FAILURE(openRefusedCopy("scope.cvc"));
    EXPECT_EQ(&system(), onScreen);
    EXPECT_NE(manager(ShellSlots::ScopeDisplay)->getWindow(), nullptr);
    EXPECT_NE(manager(ShellSlots::SignalDisplay)->getWindow(), nullptr);
}

// The print preview, open when the file was saved, opens with the file: its report
// names the file just opened (not the one on screen before) and shows the
// configuration as it was read, the actions of the limits included, as Update Display
// would show it.
TEST_F(OpenOverOpenWindowsTest, ThePreviewOpenedWithAFileReportsThatFileAsItWasRead)
{
    ASSERT_NE(configslots::definedInput(system(), 3, u"Load"), nullptr);
    showFromMenu(ShellSlots::ConfigPreview);
    MStatus status;
    const Text opened = Text::fromUtf8((station->dir() / "opened.cvc").string());
    const Text before = Text::fromUtf8((station->dir() / "before.cvc").string());
    ASSERT_EQ(app->archiveApplication(opened, &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(app->archiveApplication(before, &status), 1) << status.displayText().toUtf8();

    openFromFileMenu(opened);
    letGo();
    auto* preview = cvCast<CVConfigPreview>(manager(ShellSlots::ConfigPreview));
    auto* window = preview ? dynamic_cast<TextView*>(preview->getWindow()) : nullptr;
    ASSERT_NE(window, nullptr);
    const auto text = [](const KRMPort& port) {
        std::vector<Text> out;
        for (const auto& line : port.lines()) {
            const Text l = ReportWriter::indented(line);
            // The printout date is the time of writing.
            if (!l.toUtf8().starts_with("Printout Date"))
                out.push_back(l);
        }
        return out;
    };
    const std::vector<Text> shown = text(window->port());
    EXPECT_NE(std::find(shown.begin(), shown.end(),
                        ReportWriter::labelLine(27, Text(u"Configuration File Name"), opened)),
              shown.end());
    KRMPort now;
    preview->printReport(now);
    const std::vector<Text> current = text(now);
    ASSERT_EQ(shown.size(), current.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], current[i]) << i;
}
