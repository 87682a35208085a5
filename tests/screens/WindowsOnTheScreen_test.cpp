// Windows where an operator can use them, on the 1280 x 1024 screen of an operator's
// station: every window of the menus opens whole on the screen and clear of the main
// window's menu bar and toolbar, clear of the station's panel as well where the screen
// has room; a window that is open, or minimised, comes back to the front, active and
// restored, from its menu item.

#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/WindowPlacement.h"
#include "shell/ShellSlots.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ProgramFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <gtest/gtest.h>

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
        ProgramTest::SetUp();
        ASSERT_EQ(EveryKind::populate(*system()), "");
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

    // The operator's choice of the manager's menu item.
    static void choose(ViewManager& manager)
    {
        VMenuItem* item = manager.getMenuItem();
        ASSERT_NE(item, nullptr) << manager.iam()->name();
        ASSERT_TRUE(item->isEnabled()) << manager.iam()->name();
        item->trigger();
        QCoreApplication::processEvents();
    }
};

} // namespace

// Each window's first placement, opened alone beside the main window: whole on the
// screen, off the main window's menus and toolbar, and off a window kept clear (the
// station's panel, standing to the right of the main window) where the screen has room.
TEST_F(WindowsOnTheScreen, EveryWindowFirstOpensWholeAndClearOfTheMenusAndThePanel)
{
    QWidget* main = views()->getMainWindow();
    ASSERT_NE(main, nullptr);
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
        ASSERT_NO_FATAL_FAILURE(choose(*m));
        QWidget* window = m->getWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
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
        }
        m->closeWindow();
        QCoreApplication::processEvents();
    }
    WindowPlacement::keepClearOf(nullptr);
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
