#include "SystemFixture.h"

#include "core/system/InitWindow.h"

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
    EXPECT_TRUE(runUntil([&] { return window.isShown() == 0; }, 2s));
    window.close(); // already closed by its timer

    auto owned = std::make_unique<InitWindow>();
    owned->show(2114);
    QWidget* box = owned->getWidget();
    ASSERT_NE(box, nullptr);
    bool destroyed = false;
    QObject::connect(box, &QObject::destroyed, [&] { destroyed = true; });
    owned.reset();
    EXPECT_TRUE(destroyed) << "deleting the window object closes its box";
}
