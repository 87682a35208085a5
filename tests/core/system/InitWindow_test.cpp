#include "SystemFixture.h"

#include "core/system/InitWindow.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace std::chrono_literals;

TEST_F(SystemTest, TheProgressWindowShowsEachStepInOneBoxAndCloses)
{
    InitWindow& window = *system->initWindow;
    EXPECT_EQ(window.getTitle().toUtf8(), "KRM Corvanta");
    EXPECT_EQ(window.getIconId(), 998);
    EXPECT_EQ(window.isShown(), 0);

    window.show(2110);
    ASSERT_EQ(window.isShown(), 1);
    EXPECT_TRUE(window.getWidget()->isVisible());
    EXPECT_EQ(window.shownMessage().toUtf8(), "Downloading Firmware");
    window.show(2111);
    window.show(2112);
    EXPECT_EQ(window.shownMessage().toUtf8(), "Initializing Input Signals");
    EXPECT_EQ(window.openCount(), 1) << "one box however often show is called";
    window.close();
    EXPECT_EQ(window.isShown(), 0);
    window.close(); // nothing to close: returns at once

    // Shown again after a close: a new box.
    window.show(2113);
    EXPECT_EQ(window.openCount(), 2);
    window.close();
}

TEST_F(SystemTest, TheProgressWindowClosesItselfAndGoesWithItsOwner)
{
    InitWindow window;
    window.setTitle(2043, 998);
    window.showFor(2110, 20);
    ASSERT_EQ(window.isShown(), 1);
    EXPECT_TRUE(runUntil([&] { return window.isShown() == 0; }));
    window.close(); // already closed by its timer

    auto owned = std::make_unique<InitWindow>();
    owned->show(2114);
    QPointer<QWidget> box = owned->getWidget();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    owned.reset();
    EXPECT_TRUE(!box || !box->isVisible()) << "deleting the window object closes its box";
}

// A configuration read anew has an InitWindow of its own: its box is the one the
// program showed before (no window made and destroyed per file), and one box stands on
// the screen however many InitWindows there are.
TEST_F(SystemTest, EveryProgressWindowShowsTheOneBoxOfTheProgram)
{
    InitWindow first;
    first.setTitle(2043, 998);
    first.show(2110);
    QPointer<QWidget> box = first.getWidget();
    ASSERT_NE(box, nullptr);
    first.close();
    const auto visibleBoxes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == QStringLiteral("InitWindow") && w->isVisible() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(visibleBoxes(), 0);

    InitWindow second;
    second.setTitle(2043, 998);
    second.show(2112);
    EXPECT_EQ(second.getWidget(), box.data()) << "the box shown before is shown again";
    EXPECT_EQ(second.shownMessage().toUtf8(), "Initializing Input Signals");
    // Another InitWindow takes the box over: its own showing ends, and closing it
    // leaves the other's box on the screen.
    first.show(2110);
    EXPECT_EQ(visibleBoxes(), 1);
    second.show(2111);
    EXPECT_EQ(second.shownMessage().toUtf8(), "Initializing Calculated Constants");
    first.close();
    EXPECT_EQ(visibleBoxes(), 1) << "closing an InitWindow that no longer shows the box hid another's";
    EXPECT_EQ(second.isShown(), 1);
    second.close();
    EXPECT_EQ(visibleBoxes(), 0);
}
