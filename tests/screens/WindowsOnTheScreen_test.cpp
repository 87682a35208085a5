// Windows where an operator can use them, on the 1280 x 1024 screen of an operator's
// station: every window of the menus opens whole on the screen and clear of the main
// window's menu bar and toolbar, clear of the station's panel as well where the screen
// has room; a window that is open, or minimised, comes back to the front, active and
// restored, from its menu item.

#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "monitors/MeterDisplay.h"
#include "monitors/ScopeView.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowPlacement.h"
#include "platform/viewutil/WindowProbe.h"
#include "platform/viewutil/XYViewer.h"
#include "shell/ShellSlots.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/signals/ConfigurationSlots.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const QRect kStationScreen(0, 0, 1280, 1024);

// A configuration with an object of every kind, so that every window has rows to show.
class WindowsOnTheScreen : public ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), kStationScreen)
            << "the test runs on the offscreen platform with the station's screen: "
               "QT_QPA_PLATFORM=offscreen:configfile=tests/screens/screen-1280x1024.json (as ctest runs it)";
        if (!onController_) {
            ProgramTest::SetUp();
            ASSERT_EQ(EveryKind::populate(*system()), "");
            QCoreApplication::processEvents();
            return;
        }
        // On the controller's station: a load and a stroke on its DC cards, the scope
        // drawing them against the time.
        ASSERT_NO_FATAL_FAILURE(startOnController(shellViewRoot));
        System& s = *system();
        load = configslots::definedInput(s, 3, u"Load");
        ASSERT_NE(load, nullptr);
        // A displacement the operator can read in inches: an extensometer on an
        // external input.
        ASSERT_NO_FATAL_FAILURE(configslots::make(s, 7, u"External", u"Extension", u"Length"));
        stroke = configslots::input(s, 7);
        ASSERT_EQ(stroke->isDefined(), 1);
        auto* scope = cvCast<CvScope>(s.scopeList->getItemAt(0));
        ASSERT_NE(scope, nullptr);
        MStatus status;
        ASSERT_EQ(scope->channelAt(0)->signalList.setSelectedObject(s.timeSignal, &status), 1);
        ASSERT_EQ(scope->channelAt(1)->signalList.setSelectedObject(load, &status), 1);
        ASSERT_EQ(scope->channelAt(2)->signalList.setSelectedObject(stroke, &status), 1);
        ASSERT_EQ(scope->isDefined(), 1);
        QCoreApplication::processEvents();
    }

    // The window's frame on the screen, title bar included.
    static QRect frameOf(const QWidget* window)
    {
        return QRect(window->geometry().topLeft(), window->size()).marginsAdded(WindowPlacement::decorationOf(window));
    }
    // The main window's menu bar and toolbar on the screen (its frame down to its rows).
    QRect menusOfMainWindow() const
    {
        const OrderedView* main = views()->getMainWindow();
        const QRect frame = frameOf(main);
        const auto* rows = main->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_NE(rows, nullptr);
        return QRect(frame.topLeft(), QPoint(frame.right(), main->mapToGlobal(QPoint(0, rows ? rows->y() : 0)).y() - 1));
    }

    // The managers of the menu bar's items, in the menus' order.
    std::vector<int> menuWindows() const
    {
        return {ShellSlots::ConfigPreview,     ShellSlots::SignalEdit,     ShellSlots::OutputSignalEdit,
                ShellSlots::CtrlChanEdit,     ShellSlots::CtrlModeEdit,   ShellSlots::CalcConstEdit,
                ShellSlots::ActionEdit,       ShellSlots::RSKPEdit,       ShellSlots::ToolBarEdit,
                ShellSlots::MeterEdit,        ShellSlots::ScopeEdit,      ShellSlots::SignalAdjust,
                ShellSlots::CtrlChanAdjust,   ShellSlots::CompensatorAdjust, ShellSlots::ErrDetAdjust,
                ShellSlots::AdjustUnderPeak,  ShellSlots::ValveAdjust,    ShellSlots::SignalDisplay,
                ShellSlots::DetectorDisplay,  ShellSlots::MeterDisplay,   ShellSlots::ScopeDisplay};
    }

    // Every window of the menus that has something to show opens alone beside the main
    // window: whole on the screen, off the main window's menus and toolbar, and off a
    // window kept clear (the station's panel, standing to the right of the main window)
    // where the screen has room. The windows looked at, by their managers' indices.
    std::vector<int> checkFirstPlacements();

    // The operator's choice of the manager's menu item.
    static void choose(ViewManager& manager)
    {
        VMenuItem* item = manager.getMenuItem();
        ASSERT_NE(item, nullptr) << manager.iam()->name();
        ASSERT_TRUE(item->isEnabled()) << manager.iam()->name();
        item->trigger();
        QCoreApplication::processEvents();
    }

    bool onController_ = false; // run mode 3, on the simulated controller
    InputSignal* load = nullptr;   // on the controller: a force
    InputSignal* stroke = nullptr; // and a length
};

// The same on the controller (run mode 3), where the scope shows as well.
class WindowsOnTheController : public WindowsOnTheScreen
{
protected:
    WindowsOnTheController() { onController_ = true; }
};

} // namespace

// Each window's first placement, opened alone beside the main window: whole on the
// screen, off the main window's menus and toolbar, and off a window kept clear (the
// station's panel, standing to the right of the main window) where the screen has room.
std::vector<int> WindowsOnTheScreen::checkFirstPlacements()
{
    std::vector<int> looked;
    QWidget* main = views()->getMainWindow();
    EXPECT_NE(main, nullptr);
    if (!main)
        return looked;
    main->move(50, 50);
    QCoreApplication::processEvents();
    // A window standing beside the main window, as the station's panel does.
    auto panel = std::make_unique<QWidget>();
    panel->setWindowTitle(QStringLiteral("Station Panel"));
    panel->resize(420, 560);
    panel->show();
    panel->move(frameOf(main).right() + 1, frameOf(main).top());
    QCoreApplication::processEvents();
    WindowPlacement::keepClearOf(panel.get());
    const QRect kept = frameOf(panel.get());
    const QRect menus = menusOfMainWindow();
    for (int index : menuWindows()) {
        ViewManager* m = views()->viewModelAt(index);
        SCOPED_TRACE(m->getCaption().toUtf8());
        if (!m->isViewValid())
            continue; // nothing to show in this configuration: the item is greyed
        choose(*m);
        QWidget* window = m->getWindow();
        EXPECT_TRUE(window && window->isVisible());
        if (!window || !window->isVisible())
            continue;
        looked.push_back(index);
        const QRect frame = frameOf(window);
        EXPECT_TRUE(kStationScreen.contains(frame)) << "off the screen at " << frame.x() << "," << frame.y() << " "
                                                    << frame.width() << "x" << frame.height();
        EXPECT_FALSE(frame.intersects(menus)) << "over the main window's menus at " << frame.x() << ","
                                              << frame.y();
        // Room beside the main window and the panel (below the main window left of the
        // panel, right of the panel, or below it): the window stays off the panel.
        const bool room = (frame.width() <= kept.left() - kStationScreen.left() &&
                           frame.height() <= kStationScreen.bottom() - frameOf(main).bottom()) ||
                          frame.width() <= kStationScreen.right() - kept.right() ||
                          frame.height() <= kStationScreen.bottom() - kept.bottom();
        if (room) {
            EXPECT_FALSE(frame.intersects(kept)) << "over the station's panel at " << frame.x() << "," << frame.y()
                                                 << " " << frame.width() << "x" << frame.height();
        } else {
            // Too large to stand clear of it: it covers as little of it as the screen
            // allows, at the size its rows gave it once shown.
            const auto covered = [&](const QRect& r) {
                const QRect over = r.intersected(kept);
                return over.isEmpty() ? 0LL : static_cast<long long>(over.width()) * over.height();
            };
            const QRect least(WindowPlacement::leastOverKept(kStationScreen, frame), frame.size());
            EXPECT_LE(covered(frame), covered(least))
                << "over more of the station's panel than it must, at " << frame.x() << "," << frame.y() << " "
                << frame.width() << "x" << frame.height();
        }
        m->closeWindow();
        QCoreApplication::processEvents();
    }
    WindowPlacement::keepClearOf(nullptr);
    return looked;
}

TEST_F(WindowsOnTheScreen, EveryWindowFirstOpensWholeAndClearOfTheMenusAndThePanel)
{
    EXPECT_GE(checkFirstPlacements().size(), 15u);
}

// At the operator's largest font some windows are too large to stand beside the panel:
// each first opens covering as little of it as the screen allows.
TEST_F(WindowsOnTheController, AtSixteenPointsEveryWindowFirstOpensCoveringAsLittleOfThePanelAsItCan)
{
    const VFont large(views()->viewFont()->faceName(), 16);
    views()->setViewFont(&large);
    QCoreApplication::processEvents();
    EXPECT_GE(checkFirstPlacements().size(), 10u);
}

// On the controller the windows of the menus open so as well, the scope among them.
TEST_F(WindowsOnTheController, EveryWindowFirstOpensWholeAndClearOfTheMenusAndThePanel)
{
    const std::vector<int> looked = checkFirstPlacements();
    EXPECT_GE(looked.size(), 10u);
    EXPECT_NE(std::find(looked.begin(), looked.end(), static_cast<int>(ShellSlots::ScopeDisplay)), looked.end())
        << "the scope did not open";
}

// The scope at 16 points with the load in lbf and the extension in inches: whole on the
// screen, every label whole, each axis captioned with its signal and unit. With
// CORVANTA_SCREENSHOTS set, its picture, the configuration and the station's profile go
// to that folder, for a look at the program itself.
TEST_F(WindowsOnTheController, TheScopeInLbfAndInchesAt16PointsShowsWhole)
{
    MStatus status;
    ASSERT_EQ(load->unitList.setSelectedName(Text(u"lbf"), &status), 1);
    ASSERT_EQ(stroke->unitList.setSelectedName(Text(u"in"), &status), 1);
    const VFont font(views()->viewFont()->faceName(), 16);
    views()->setViewFont(&font);
    ViewManager* m = views()->viewModelAt(ShellSlots::ScopeDisplay);
    ASSERT_NO_FATAL_FAILURE(choose(*m));
    QWidget* window = m->getWindow();
    ASSERT_NE(window, nullptr);
    const auto views = WindowProbe(window).all<ScopeView>();
    ASSERT_EQ(views.size(), 1u);
    XYViewer* viewer = views.front()->viewer();
    EXPECT_EQ(viewer->axisCaption(1).toStdString(), "Load (lbf)");
    EXPECT_EQ(viewer->axisCaption(2).toStdString(), "Extension (in)");
    EXPECT_EQ(WindowProbe(window).geometryProblems(), std::vector<std::string>{});
    EXPECT_TRUE(kStationScreen.contains(frameOf(window)));
    if (const QByteArray folder = qgetenv("CORVANTA_SCREENSHOTS"); !folder.isEmpty()) {
        const std::filesystem::path to(folder.toStdString());
        std::filesystem::create_directories(to);
        EXPECT_TRUE(WindowProbe(window).savePng(QString::fromStdString((to / "scope-lbf-in-16pt.png").string())));
        MStatus saved;
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8((to / "scope-lbf-in-16pt.cvc").string()), &saved), 1)
            << saved.displayText().toUtf8();
        std::filesystem::copy_file(station->dir() / "corvanta.ini", to / "scope-station.ini",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// A window that grows past the screen's edge (the meters put in a row) is pushed back
// onto the screen below the main window's menus and toolbar, not over them.
TEST_F(WindowsOnTheScreen, AWindowGrownPastTheScreensEdgeStaysOffTheMenus)
{
    QWidget* main = views()->getMainWindow();
    main->move(50, 50);
    WindowProbe(main).settle();
    auto* display = cvCast<MeterDisplay>(views()->viewModelAt(ShellSlots::MeterDisplay));
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->showWindow(), 1);
    ASSERT_EQ(display->setVertical(), 1);
    VWindow* window = display->getWindow();
    // The operator puts the meters beside the main window, level with its title bar.
    window->moveFrameTo(QPoint(frameOf(main).right() + 1, frameOf(main).top()));
    WindowProbe(window).settle();
    const QRect menus = menusOfMainWindow();
    ASSERT_FALSE(frameOf(window).intersects(menus));
    ASSERT_EQ(display->setHorizontal(), 1);
    WindowProbe(window).settle();
    const QRect frame = frameOf(window);
    ASSERT_GT(frame.right(), menus.right()) << "the row is not wider than the room right of the main window";
    EXPECT_TRUE(kStationScreen.contains(frame)) << "off the screen at " << frame.x() << "," << frame.y();
    EXPECT_FALSE(frame.intersects(menus)) << "over the main window's menus at " << frame.x() << "," << frame.y()
                                          << " " << frame.width() << "x" << frame.height();
}

// A window open behind others, or minimised, comes back from its menu item: shown,
// restored and the active window; the same for the fault window on its key code.
TEST_F(WindowsOnTheScreen, AMinimisedOrHiddenWindowComesBackActiveFromItsMenuItem)
{
    for (int index : menuWindows()) {
        ViewManager* m = views()->viewModelAt(index);
        SCOPED_TRACE(m->getCaption().toUtf8());
        if (!m->isViewValid())
            continue;
        ASSERT_NO_FATAL_FAILURE(choose(*m));
        QWidget* window = m->getWindow();
        ASSERT_NE(window, nullptr);
        // Minimised, then its menu item.
        window->showMinimized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->isMinimized());
        ASSERT_NO_FATAL_FAILURE(choose(*m));
        EXPECT_EQ(m->getWindow(), window) << "a second window was made";
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
        EXPECT_EQ(QApplication::activeWindow(), window);
        // Behind the main window, then its menu item.
        views()->getMainWindow()->activateWindow();
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(choose(*m));
        EXPECT_EQ(QApplication::activeWindow(), window);
        m->closeWindow();
        QCoreApplication::processEvents();
    }
    // The fault window, minimised, comes back on its key code.
    system()->faultList.addItem(Text(u"Emergency Stop InterLock"), nullptr);
    QCoreApplication::processEvents();
    ViewManager* fault = views()->viewModelAt(ShellSlots::Fault);
    ASSERT_NE(fault->getWindow(), nullptr);
    fault->getWindow()->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(views()->pressKeyCode(8262));
    QCoreApplication::processEvents();
    EXPECT_FALSE(fault->getWindow()->isMinimized());
    EXPECT_EQ(QApplication::activeWindow(), fault->getWindow());
}
