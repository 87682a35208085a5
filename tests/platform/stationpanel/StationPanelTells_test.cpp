// What the station's panel tells the operator beyond its switches: why the hydraulics
// are off, the channels as the program names them, the unit a level is given in, and
// where it first stands beside the program.

#include "platform/stationpanel/StationPanel.h"

#include "platform/controller/ControllerTesting.h"
#include "platform/controller/SimulatedController.h"
#include "tests/platform/stationpanel/TwoChannelStation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class StationPanelTellsTest : public TwoChannelStation
{
};

} // namespace

TEST_F(StationPanelTellsTest, TheStatusLineSaysWhyTheHydraulicsAreOff)
{
    StationPanel panel(sim);
    const struct
    {
        const char* what;
        void (*act)(StationPanel&);
        const char* shown;
    } cases[] = {
        {"on", [](StationPanel& p) { p.hydraulicsOnButton()->click(); }, "Hydraulics are on"},
        {"switched off", [](StationPanel& p) { p.hydraulicsOffButton()->click(); }, "Hydraulics are off"},
        {"on again, then the emergency stop",
         [](StationPanel& p) {
             p.hydraulicsOnButton()->click();
             p.emergencyStopButton()->click();
         },
         "Hydraulics are off: emergency stop latched"},
        {"the interlocks reset", [](StationPanel& p) { p.resetInterlocksButton()->click(); }, "Hydraulics are off"},
    };
    for (const auto& c : cases) {
        c.act(panel);
        panel.refresh();
        EXPECT_EQ(panel.hydraulicsState()->text().toStdString(), c.shown) << c.what;
    }
}

// Reset Interlocks over a latched emergency stop with a detector tripped: the press
// released the emergency stop (the controller answers it clear), so no refusal is
// told; the detector's hold is the status line's. A second press, which changes
// nothing, is the refused one.
TEST_F(StationPanelTellsTest, AResetThatReleasedTheEmergencyStopIsNotToldAsRefused)
{
    enum { HydraulicsOff = 2, Interlock = 3 };
    for (int action : {HydraulicsOff, Interlock}) {
        SCOPED_TRACE(action == Interlock ? "an Interlock limit tripped" : "a Hydraulics Off limit tripped");
        sim.reset();
        StationPanel panel(sim);
        auto interlock = [&](int n) {
            const ControllerReply reply = call("HioInterlockState", {int32_t(n)});
            EXPECT_TRUE(reply.ok());
            return reply.intAt(0, -1);
        };
        ASSERT_TRUE(call("ActSetType", {int32_t(2), int32_t(action)}).ok());
        ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(1), -1.0f}).ok());
        ASSERT_TRUE(call("AioSetADLimit", {int32_t(1), int32_t(0), -40.0f}).ok());
        panel.hydraulicsOnButton()->click();
        ASSERT_TRUE(call("AioLimitEnable", {int32_t(1), int32_t(0), int32_t(2)}).ok());
        sim.stepTime(0.05);
        ASSERT_TRUE(sim.detectorTripped());
        panel.emergencyStopButton()->click();
        EXPECT_EQ(interlock(1), 1) << "the controller does not tell the emergency stop latched";
        EXPECT_EQ(interlock(3), action == Interlock ? 1 : 0);

        panel.resetInterlocksButton()->click();
        panel.refresh();
        EXPECT_FALSE(sim.emergencyStopped());
        EXPECT_EQ(interlock(1), 0) << "the controller still tells the emergency stop latched";
        EXPECT_EQ(interlock(3), action == Interlock ? 1 : 0)
            << "the detector's interlock latches again at once";
        EXPECT_TRUE(panel.resetNotice()->text().isEmpty())
            << "a press that released the emergency stop is told as refused: "
            << panel.resetNotice()->text().toStdString();
        EXPECT_EQ(panel.hydraulicsState()->text().toStdString(),
                  "Hydraulics are off: a detector is tripped (reset the detectors)");

        panel.resetInterlocksButton()->click();
        panel.refresh();
        EXPECT_TRUE(panel.resetNotice()->text().startsWith(QStringLiteral("Reset Interlocks refused")))
            << "a press that changed nothing is not told";
    }
}

// The channels carry the names the program gave them on the controller, and a level
// the unit of the feedback the program shows; both follow the program's changes.
TEST_F(StationPanelTellsTest, ChannelsAreNamedAsTheProgramNamesThemWithTheirFeedbacksUnit)
{
    StationPanel panel(sim);
    std::string unit1 = "mm";
    panel.setFeedbackUnits([&](int channel) { return channel == 1 ? unit1 : std::string(); });
    ASSERT_TRUE(call("CdSetCtrlNameW", {int32_t(1), std::u16string(u"Axial")}).ok());
    panel.refresh();
    for (int page : {0, 1}) {
        EXPECT_EQ(panel.channelName(1, page)->text().toStdString(), "Axial") << page;
        EXPECT_EQ(panel.channelName(2, page)->text().toStdString(), "Channel 2") << "a channel the program has not named";
    }
    EXPECT_EQ(panel.commandLevel(1)->suffix().toStdString(), " mm");
    EXPECT_EQ(panel.commandLevel(2)->suffix().toStdString(), "") << "no feedback, no unit";

    ASSERT_TRUE(call("CdSetCtrlNameW", {int32_t(1), std::u16string(u"Torsion")}).ok());
    unit1 = "kN"; // the channel switched to a load mode
    panel.refresh();
    EXPECT_EQ(panel.channelName(1, 1)->text().toStdString(), "Torsion");
    EXPECT_EQ(panel.commandLevel(1)->suffix().toStdString(), " kN");
}

// The panel first stands beside the program's main window, wholly on its screen: to
// its right where there is room, else to its left, else below it at the screen's right
// edge; over a main window that leaves no room, below its title bar, menus and toolbar.
// Shown for the program, it is placed so once the main window is framed.
TEST_F(StationPanelTellsTest, ThePanelStandsBesideTheMainWindowOnTheScreen)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    StationPanel probe(sim);
    probe.adjustSize();
    const QSize panel = probe.size();
    const int narrow = std::max(50, area.width() - panel.width() - 20);
    enum Where { Beside, Below, UnderTheMenus };
    const struct
    {
        const char* what;
        QRect main;
        Where where;
    } cases[] = {
        {"at the screen's left", QRect(area.left(), area.top() + 10, narrow, 200), Beside},
        {"at the screen's right", QRect(area.right() + 1 - narrow, area.top() + 10, narrow, 200), Beside},
        {"as wide as the screen", QRect(area.left(), area.top() + 10, area.width(), 200), Below},
        {"as large as the screen", area, UnderTheMenus},
    };
    ASSERT_LE(panel.height(), area.height() - 220) << "the screen holds the panel below a low main window";
    for (const auto& c : cases) {
        for (bool whenFramed : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (whenFramed ? ", once framed" : ""));
            QWidget main;
            main.setGeometry(c.main);
            main.show();
            // The title bar, menus and toolbar: the top 60 pixels.
            const QRect header(main.frameGeometry().topLeft(), QSize(main.frameGeometry().width(), 60));
            StationPanel panel(sim);
            if (whenFramed) {
                panel.placeBesideWhenFramed(main, [header] { return header; });
                QCoreApplication::processEvents();
            } else {
                panel.placeBeside(main, header);
            }
            const QRect placed(panel.pos(), panel.size());
            EXPECT_TRUE(area.contains(placed)) << "on the screen";
            switch (c.where) {
            case Beside: EXPECT_FALSE(placed.intersects(main.geometry())) << "not over the main window"; break;
            case Below:
                EXPECT_GT(placed.top(), main.frameGeometry().bottom()) << "below the main window";
                // Its frame, as wide as the main window's, at the screen's right edge.
                EXPECT_EQ(placed.right() + main.frameGeometry().width() - main.width(), area.right())
                    << "at the screen's right edge";
                break;
            case UnderTheMenus:
                EXPECT_EQ(placed.top(), header.bottom() + 1) << "just below the menus";
                break;
            }
        }
    }
}

// The station's hardware cannot be closed away: while hydraulics are on or a command
// runs the panel stays and says why; otherwise its close only minimizes it.
TEST_F(StationPanelTellsTest, ThePanelCannotBeClosedAwayWhileTheStationRuns)
{
    const struct
    {
        const char* what;
        bool hydraulics, command;
        const char* says; // empty: the close minimizes the panel
    } cases[] = {
        {"hydraulics on", true, false, "hydraulics are on"},
        {"hydraulics on and a level running", true, true, "hydraulics are on"},
        {"a level running", false, true, "a command runs"},
        {"nothing running", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.reset();
        sim.useSteppedTime(true);
        StationPanel panel(sim);
        panel.show();
        if (c.hydraulics)
            panel.hydraulicsOnButton()->click();
        if (c.command) {
            panel.commandShape(1)->setCurrentIndex(0);
            // Without hydraulics the panel refuses a Start: a level the stand still
            // runs is one started at the station before them.
            if (c.hydraulics)
                panel.commandStart(1)->click();
            else
                ASSERT_TRUE(sim.startLevel(1, 1.0));
        }
        EXPECT_FALSE(panel.close());
        EXPECT_TRUE(panel.isVisible());
        const std::string said = panel.closeNotice()->text().toStdString();
        if (*c.says) {
            EXPECT_FALSE(panel.isMinimized()) << "it stays in front";
            EXPECT_NE(said.find(c.says), std::string::npos) << said;
            // Once the station stands still the reason goes, and the close minimizes it.
            panel.hydraulicsOffButton()->click();
            if (panel.commandStop(1)->isEnabled())
                panel.commandStop(1)->click();
            panel.refresh();
            EXPECT_TRUE(panel.closeNotice()->text().isEmpty());
            EXPECT_FALSE(panel.close());
        } else {
            EXPECT_TRUE(said.empty()) << said;
        }
        EXPECT_TRUE(panel.isMinimized()) << "closed away only to the window list";
        panel.showNormal();
        EXPECT_FALSE(panel.isMinimized());
    }
}

// A Station_Panel value too long to read is named with the profile's file, line and key
// in the message log, like any other value but 0 or 1, and the panel shows.
TEST(StationPanelProfile, AValueTooLongIsNamedWithItsPlaceAndThePanelShows)
{
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("cv-panel-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(profile) << "[Corvanta_Section]\nProgram_Run_Mode=Real\n[Test_Stand]\nStation_Panel=" +
                                  std::string(120, '1') + "\n";
    krm_test::setProfilePath(profile);
    krm_test::reset();
    EXPECT_NE(StationPanel::showForProgram(true), nullptr);
    const std::vector<std::string> log = krm_test::logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(profile.string() + ", line 4 [Test_Stand] Station_Panel a value longer than 79 characters: "
                                            "0 or 1 is expected") != std::string::npos;
    })) << (log.empty() ? std::string("no log") : log.back());
    StationPanel::closeForProgram();
    krm_test::setProfilePath(std::nullopt);
    krm_test::reset();
    std::filesystem::remove(profile);
}
