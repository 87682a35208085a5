// Windows where an operator can use them, on the 1280 x 1024 screen of an operator's
// station: every window of the menus opens whole on the screen and clear of the main
// window's menu bar and toolbar, clear of the station's panel as well where the screen
// has room; a window that is open, or minimised, comes back to the front, active and
// restored, from its menu item.

#include "displays/CvScope.h"
#include "displays/CVPoints.h"
#include "displays/ScopeChannel.h"
#include "monitors/MeterDisplay.h"
#include "monitors/ScopeView.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SRangeSlider.h"
#include "platform/parameters/SubRange.h"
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
#include <functional>
#include <map>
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
    // where the screen has room; never with its title bar under the panel. The panel
    // stands where `standPanel` puts it (beside the main window when none is given). The
    // windows looked at, by their managers' indices; each one's frame in `frames`.
    std::vector<int> checkFirstPlacements(std::function<std::unique_ptr<QWidget>()> standPanel = {},
                                          std::map<int, QRect>* frames = nullptr);

    // Every window of the menus opened in turn, each left open, at `points`: each opens
    // whole on the screen, clear of the main window's menus and toolbar where the screen
    // has room below or beside them, clear of a window kept clear (the station's panel)
    // where the screen has room, and not where another window stands. Then all are
    // closed. The windows looked at, by their managers' indices.
    std::vector<int> openEveryWindowInTurn(int points);
    // A window standing to the right of the main window, kept clear, as the station's
    // panel stands.
    std::unique_ptr<QWidget> standPanelBesideMainWindow()
    {
        QWidget* main = views()->getMainWindow();
        return standPanelAt(QPoint(frameOf(main).right() + 1, frameOf(main).top()), QSize(420, 560));
    }
    // The station's panel, kept clear, at `at`, of `size`.
    static std::unique_ptr<QWidget> standPanelAt(const QPoint& at, const QSize& size)
    {
        auto panel = std::make_unique<QWidget>();
        panel->setWindowTitle(QStringLiteral("Station Panel"));
        panel->resize(size);
        panel->show();
        panel->move(at);
        QCoreApplication::processEvents();
        WindowPlacement::keepClearOf(panel.get());
        return panel;
    }
    // The window's title bar, with its close button, lies under the kept window (the
    // station's panel, above the program's windows): out of the operator's reach.
    static bool titleBarUnderPanel(const QWidget* window)
    {
        return WindowPlacement::titleBarUnderKept(frameOf(window), WindowPlacement::titleBarHeight(window));
    }
    // Whether the screen has a place for a frame of `size` clear of `menus` with its
    // title bar (`titleBar` high) clear of `kept`, found by trying them.
    static bool roomOffMenusWithTitleBarClear(const QSize& size, const QRect& menus, const QRect& kept, int titleBar)
    {
        for (int y = kStationScreen.top(); y + size.height() <= kStationScreen.bottom() + 1; y += 2)
            for (int x = kStationScreen.left(); x + size.width() <= kStationScreen.right() + 1; x += 2) {
                const QRect r(QPoint(x, y), size);
                if (!r.intersects(menus) && (kept.isEmpty() || !QRect(r.topLeft(), QSize(size.width(), titleBar)).intersects(kept)))
                    return true;
            }
        return false;
    }
    // Whether the screen has room for `frame` clear of `area`: below, above, left or
    // right of it.
    static bool roomClearOf(const QRect& frame, const QRect& area)
    {
        return frame.height() <= kStationScreen.bottom() - area.bottom() ||
               frame.height() <= area.top() - kStationScreen.top() ||
               frame.width() <= area.left() - kStationScreen.left() ||
               frame.width() <= kStationScreen.right() - area.right();
    }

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
std::vector<int> WindowsOnTheScreen::checkFirstPlacements(std::function<std::unique_ptr<QWidget>()> standPanel,
                                                          std::map<int, QRect>* frames)
{
    std::vector<int> looked;
    QWidget* main = views()->getMainWindow();
    EXPECT_NE(main, nullptr);
    if (!main)
        return looked;
    main->move(50, 50);
    QCoreApplication::processEvents();
    const std::unique_ptr<QWidget> panel = standPanel ? standPanel() : standPanelBesideMainWindow();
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
        if (frames)
            (*frames)[index] = frame;
        EXPECT_TRUE(kStationScreen.contains(frame)) << "off the screen at " << frame.x() << "," << frame.y() << " "
                                                    << frame.width() << "x" << frame.height();
        // Off the menus where the screen has room for that with the title bar off the
        // panel: the title bar, with the close button, comes first.
        if (roomOffMenusWithTitleBarClear(frame.size(), menus, kept, WindowPlacement::titleBarHeight(window))) {
            EXPECT_FALSE(frame.intersects(menus)) << "over the main window's menus at " << frame.x() << ","
                                                  << frame.y();
        }
        EXPECT_FALSE(titleBarUnderPanel(window)) << "its title bar under the station's panel at " << frame.x() << ","
                                                 << frame.y() << " " << frame.width() << "x" << frame.height();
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
            const QRect least(WindowPlacement::leastOverKept(kStationScreen, frame, menus), frame.size());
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

std::vector<int> WindowsOnTheScreen::openEveryWindowInTurn(int points)
{
    const VFont font(views()->viewFont()->faceName(), points);
    views()->setViewFont(&font);
    WindowProbe(views()->getMainWindow()).settle();
    const QRect menus = menusOfMainWindow();
    const QRect kept = WindowPlacement::keptClearFrame();
    std::vector<int> looked;
    std::vector<QWidget*> open;
    for (int index : menuWindows()) {
        ViewManager* m = views()->viewModelAt(index);
        SCOPED_TRACE(m->getCaption().toUtf8() + " at " + std::to_string(points) + " points");
        if (!m->isViewValid())
            continue;
        choose(*m);
        QWidget* window = m->getWindow();
        EXPECT_TRUE(window && window->isVisible());
        if (!window || !window->isVisible())
            continue;
        WindowProbe(window).settle();
        looked.push_back(index);
        const QRect frame = frameOf(window);
        const std::string at = std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                               std::to_string(frame.width()) + "x" + std::to_string(frame.height());
        EXPECT_TRUE(kStationScreen.contains(frame)) << "off the screen at " << at;
        if (roomClearOf(frame, menus) &&
            roomOffMenusWithTitleBarClear(frame.size(), menus, kept, WindowPlacement::titleBarHeight(window))) {
            EXPECT_FALSE(frame.intersects(menus)) << "over the main window's menus at " << at;
        }
        if (!kept.isEmpty() && roomClearOf(frame, kept) && roomClearOf(frame, kept.united(menus))) {
            EXPECT_FALSE(frame.intersects(kept)) << "under the station's panel at " << at;
        }
        EXPECT_FALSE(titleBarUnderPanel(window)) << "its title bar under the station's panel at " << at;
        for (QWidget* other : open)
            EXPECT_NE(frameOf(other).topLeft(), frame.topLeft()) << "opened where \""
                                                                 << other->windowTitle().toStdString() << "\" stands";
        open.push_back(window);
    }
    for (int index : looked)
        views()->viewModelAt(index)->closeWindow();
    QCoreApplication::processEvents();
    return looked;
}

// The operator opens every window in turn, leaving each open, at 8 points; then at 16
// points after a change of the font; then at 8 again.
TEST_F(WindowsOnTheScreen, EveryWindowOpenedInTurnStaysOffTheMenusAtEachFont)
{
    views()->getMainWindow()->move(50, 50);
    QCoreApplication::processEvents();
    for (int points : {8, 16, 8})
        EXPECT_GE(openEveryWindowInTurn(points).size(), 15u) << points;
}

// The same on the controller with the station's panel beside the main window: the
// windows stay off the panel too where the screen has room.
TEST_F(WindowsOnTheController, EveryWindowOpenedInTurnStaysOffTheMenusAndThePanelAtEachFont)
{
    views()->getMainWindow()->move(50, 50);
    QCoreApplication::processEvents();
    const std::unique_ptr<QWidget> panel = standPanelBesideMainWindow();
    for (int points : {8, 16, 8})
        EXPECT_GE(openEveryWindowInTurn(points).size(), 10u) << points;
    WindowPlacement::keepClearOf(nullptr);
}

// A window the operator puts under the station's panel stays there: as it is filled
// again, and when it opens again.
TEST_F(WindowsOnTheController, AWindowTheOperatorPutsUnderThePanelStaysThere)
{
    views()->getMainWindow()->move(50, 50);
    QCoreApplication::processEvents();
    const std::unique_ptr<QWidget> panel = standPanelBesideMainWindow();
    const QRect kept = WindowPlacement::keptClearFrame();
    ViewManager* m = views()->viewModelAt(ShellSlots::SignalEdit);
    ASSERT_NO_FATAL_FAILURE(choose(*m));
    auto* window = m->getWindow();
    ASSERT_NE(window, nullptr);
    WindowProbe(window).settle();
    ASSERT_FALSE(frameOf(window).intersects(kept)) << "it opened under the panel";
    const QPoint put = kept.topLeft() + QPoint(40, 60);
    window->moveFrameTo(put);
    WindowProbe(window).settle();
    EXPECT_EQ(frameOf(window).topLeft(), put);
    // Grown by a pixel, as when its rows are built anew; then closed and opened again.
    window->resize(window->size() + QSize(0, 1));
    WindowProbe(window).settle();
    EXPECT_EQ(frameOf(window).topLeft(), put) << "moved as its rows changed";
    m->closeWindow();
    QCoreApplication::processEvents();
    ASSERT_NO_FATAL_FAILURE(choose(*m));
    ASSERT_NE(m->getWindow(), nullptr);
    WindowProbe(m->getWindow()).settle();
    EXPECT_EQ(frameOf(m->getWindow()).topLeft(), put) << "opened again elsewhere";
    WindowPlacement::keepClearOf(nullptr);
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

// The operator's station at 16 points: the main window about 1142 pixels wide, the
// station's panel at the screen's right edge below it. An editor wider than the room
// left of the panel (Edit Control Modes) has no place clear of both: it opens with its
// title bar, and its close button, clear of the panel, and so does every other window.
TEST_F(WindowsOnTheController, AtSixteenPointsBesideAWideMainWindowNoWindowOpensWithItsTitleBarUnderThePanel)
{
    const VFont large(views()->viewFont()->faceName(), 16);
    views()->setViewFont(&large);
    QWidget* main = views()->getMainWindow();
    main->resize(1142 - (frameOf(main).width() - main->width()), main->height());
    QCoreApplication::processEvents();
    ASSERT_EQ(frameOf(main).width(), 1142);
    const QSize panelFrame(623, 458);
    std::map<int, QRect> frames;
    const std::vector<int> looked = checkFirstPlacements(
        [&] {
            const QMargins decoration = WindowPlacement::decorationOf(main);
            return standPanelAt(QPoint(kStationScreen.right() + 1 - panelFrame.width(), frameOf(main).bottom() + 1),
                                panelFrame.shrunkBy(decoration));
        },
        &frames);
    EXPECT_GE(looked.size(), 10u);
    ASSERT_EQ(frames.count(ShellSlots::CtrlModeEdit), 1u) << "Edit Control Modes did not open";
    // It is the case at issue: too wide for the room left of the panel.
    EXPECT_GT(frames[ShellSlots::CtrlModeEdit].width(), kStationScreen.width() - panelFrame.width());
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

// The operator zooms in on the load with the scope's Y1 range bar, saves the
// configuration and opens the file again: the scope shows the same part of the load's
// range, on the bar and on the axis's channel.
TEST_F(WindowsOnTheController, TheScopesZoomIsKeptInTheFile)
{
    auto scopeBar = [&](int channel) -> SRangeSlider* {
        ViewManager* m = views()->viewModelAt(ShellSlots::ScopeDisplay);
        if (!m->getWindow())
            choose(*m);
        const auto shown = m->getWindow() ? WindowProbe(m->getWindow()).all<ScopeView>() : std::vector<ScopeView*>{};
        return shown.size() == 1 ? shown.front()->slider(channel) : nullptr;
    };
    SRangeSlider* bar = scopeBar(1);
    ASSERT_NE(bar, nullptr);
    const Range* whole = bar->getSubRange()->getParentRange();
    ASSERT_NE(whole, nullptr);
    const double span = whole->getMaximum() - whole->getMinimum();
    ASSERT_EQ(bar->setSpan(whole->getMinimum() + 0.25 * span, whole->getMinimum() + 0.5 * span), 1);
    const float lo = bar->getSubRange()->getMinimum();
    const float hi = bar->getSubRange()->getMaximum();
    ASSERT_LT(hi - lo, 0.9 * span) << "not zoomed";

    const std::filesystem::path file = station->dir() / "zoomed.cvc";
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(file.string()), &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(app->restoreApplication(Text::fromUtf8(file.string()), &status), 1) << status.displayText().toUtf8();
    QCoreApplication::processEvents();
    auto* scope = cvCast<CvScope>(system()->scopeList->getItemAt(0));
    ASSERT_NE(scope, nullptr);
    ASSERT_NE(scope->channelAt(1)->points, nullptr);
    const SubRange* band = scope->channelAt(1)->points->getYSubRange();
    EXPECT_FLOAT_EQ(band->getMinimum(), lo);
    EXPECT_FLOAT_EQ(band->getMaximum(), hi);
    SRangeSlider* again = scopeBar(1);
    ASSERT_NE(again, nullptr);
    EXPECT_FLOAT_EQ(again->getSubRange()->getMinimum(), lo);
    EXPECT_FLOAT_EQ(again->getSubRange()->getMaximum(), hi);
    // The X and Y2 bars were left whole: whole they stay.
    for (int channel : {0, 2}) {
        const SubRange* other = scope->channelAt(channel)->points->getYSubRange();
        EXPECT_FLOAT_EQ(other->getMinimum(), other->getParentRange()->getMinimum()) << channel;
        EXPECT_FLOAT_EQ(other->getMaximum(), other->getParentRange()->getMaximum()) << channel;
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
