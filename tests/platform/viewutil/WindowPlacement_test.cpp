#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/WindowPlacement.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PlacementCase
{
    const char* name;
    QRect available;
    QMargins decoration;
    QRect wanted; // the frame, title bar included
    QRect placed;
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

// A 1280 x 1024 screen with a panel of 30 pixels along its top, and a frame of a
// 22 pixel title bar, 1 pixel sides and a 5 pixel bottom edge.
const QRect screen(0, 30, 1280, 994);
const QMargins frame(1, 22, 1, 5);

// A window shown at `geometry` (no window manager's frame around it here) and kept
// clear for as long as it stands.
struct KeptWindow
{
    QWidget widget;
    explicit KeptWindow(const QRect& geometry)
    {
        widget.setGeometry(geometry);
        widget.show();
        QCoreApplication::processEvents();
        WindowPlacement::keepClearOf(&widget);
    }
    ~KeptWindow() { WindowPlacement::keepClearOf(nullptr); }
};

} // namespace

// A frame is moved onto the available area and, larger than it, takes the area's
// size; its top left, where the title bar is, always lands on the area.
TEST(WindowPlacement, AFrameIsPlacedWhollyOnTheAvailableArea)
{
    const PlacementCase cases[] = {
        {"already on the area", screen, frame, QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
        {"touching every edge", screen, frame, QRect(0, 30, 1280, 994), QRect(0, 30, 1280, 994)},
        {"off the left edge", screen, frame, QRect(-1, 200, 400, 300), QRect(0, 200, 400, 300)},
        {"title bar under the panel", screen, frame, QRect(32, -13, 606, 377), QRect(32, 30, 606, 377)},
        {"off the top left corner", screen, frame, QRect(-500, -400, 400, 300), QRect(0, 30, 400, 300)},
        {"off the right edge", screen, frame, QRect(1100, 200, 400, 300), QRect(880, 200, 400, 300)},
        {"off the bottom edge", screen, frame, QRect(100, 900, 400, 300), QRect(100, 724, 400, 300)},
        {"far off the bottom right", screen, frame, QRect(30000, 30000, 400, 300), QRect(880, 724, 400, 300)},
        {"wider than the area", screen, frame, QRect(-40, 100, 2000, 300), QRect(0, 100, 1280, 300)},
        {"higher than the area", screen, frame, QRect(100, 500, 400, 1500), QRect(100, 30, 400, 994)},
        {"larger than the area", screen, frame, QRect(300, 300, 3000, 3000), QRect(0, 30, 1280, 994)},
        {"empty: decoration and a pixel", screen, frame, QRect(50, 60, 0, 0), QRect(50, 60, 3, 28)},
        {"an area that starts right of the origin", QRect(1280, 0, 1024, 768), frame, QRect(0, 0, 400, 300),
         QRect(1280, 0, 400, 300)},
        {"no decoration", screen, QMargins(), QRect(1279, 1023, 10, 10), QRect(1270, 1014, 10, 10)},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        const QRect placed = WindowPlacement::onScreen(c.available, c.decoration, c.wanted);
        EXPECT_EQ(placed, c.placed);
        EXPECT_TRUE(c.available.contains(placed));
    }
}

// An area smaller than the decoration itself (a tiny screen): the frame keeps a
// client area of one pixel and its title bar's corner on the area.
TEST(WindowPlacement, AnAreaSmallerThanTheDecorationKeepsTheTitleBarsCorner)
{
    const QRect tiny(10, 10, 20, 20);
    const QRect placed = WindowPlacement::onScreen(tiny, frame, QRect(100, 100, 200, 100));
    EXPECT_EQ(placed.topLeft(), tiny.topLeft());
    EXPECT_EQ(placed.size(), QSize(20, 28));
}

// A window opening over the kept window (the station's panel) goes to the nearest
// place beside, below or above it that lies wholly on the area; one clear of it, or
// one the area has no room for elsewhere, stays where it is.
TEST(WindowPlacement, AWindowOverTheKeptWindowGoesToTheNearestPlaceClearOfIt)
{
    KeptWindow keptWindow(QRect(300, 100, 300, 400)); // shown, kept clear
    QWidget& kept = keptWindow.widget;
    // Its frame, with what the platform puts around it.
    const QRect k = WindowPlacement::keptClearFrame();
    ASSERT_TRUE(k.contains(kept.geometry()));
    const QRect area(0, 0, 1000, 800);
    struct Case
    {
        const char* what;
        QRect area, frame;
        QPoint placed;
    } cases[] = {
        {"clear of it already", area, QRect(10, 10, 200, 100), QPoint(10, 10)},
        {"over its left part", area, QRect(k.left() + 50, 200, 200, 100), QPoint(k.left() - 200, 200)},
        {"over its right part", area, QRect(k.right() - 100, 200, 200, 100), QPoint(k.right() + 1, 200)},
        {"over its bottom edge, left and right taken by the area's edges",
         QRect(k.left() - 50, 0, k.width() + 100, 800), QRect(k.left(), k.bottom() - 50, 200, 100),
         QPoint(k.left(), k.bottom() + 1)},
        {"over it where the area holds nothing else", k, QRect(k.left() + 50, k.top() + 100, 200, 100),
         QPoint(k.left() + 50, k.top() + 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowPlacement::clearOfKept(c.area, c.frame), c.placed);
    }
    WindowPlacement::keepClearOf(nullptr);
    EXPECT_EQ(WindowPlacement::clearOfKept(area, QRect(350, 200, 200, 100)), QPoint(350, 200)) << "none kept";
}

// A window of the program that grows into the window kept clear (an editor whose
// definition part appears) moves beside it, where the operator can use it, and the
// kept window itself stays where it stands.
TEST(WindowPlacement, AWindowThatGrowsUnderTheKeptWindowMovesClearOfIt)
{
    KeptWindow keptWindow(QRect(400, 300, 250, 250)); // shown, kept clear
    QWidget& kept = keptWindow.widget;
    VWindow window;
    window.setGeometry(320, 100, 300, 150);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.frameGeometry().intersects(WindowPlacement::keptClearFrame()));
    window.resize(300, 400);
    window.fitWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.frameGeometry().intersects(WindowPlacement::keptClearFrame()))
        << "under the kept window at " << window.x() << "," << window.y();
    EXPECT_EQ(window.size(), QSize(300, 400));
    const QRect keptBefore = kept.geometry();
    VWindow::keepOnScreen(&kept);
    EXPECT_EQ(kept.geometry(), keptBefore);
}

// A window too large to stand clear of the kept window anywhere on the screen (an
// editor at a large font shown beside the station's panel) covers as little of it as
// the screen allows with its title bar clear of it, instead of staying where its kept
// place put it, half under it (the kept window stands above: a title bar under it is
// out of reach).
TEST(WindowPlacement, AWindowTooLargeToStandClearCoversAsLittleOfTheKeptWindowAsItCan)
{
    KeptWindow keptWindow(QRect(650, 240, 620, 520)); // shown, kept clear
    const QRect k = WindowPlacement::keptClearFrame();
    const QRect area(0, 0, 1280, 1024);
    // 820 wide: no room left or right of it; 400 high: no room above or below it.
    const QRect frame(450, 160, 820, 400);
    ASSERT_EQ(WindowPlacement::clearOfKept(area, frame), frame.topLeft()) << "no clear place";
    const QPoint placed = WindowPlacement::leastOverKept(area, frame);
    const auto covered = [&](const QRect& r) {
        const QRect over = r.intersected(k);
        return over.isEmpty() ? 0LL : static_cast<long long>(over.width()) * over.height();
    };
    const int titleBar = WindowPlacement::titleBarHeight(&keptWindow.widget);
    ASSERT_GT(titleBar, 0);
    const auto titleBarClear = [&](const QRect& r) { return !QRect(r.topLeft(), QSize(r.width(), titleBar)).intersects(k); };
    // The least any place wholly on the screen with its title bar clear covers, found
    // by trying them all.
    long long least = -1;
    for (int y = area.top(); y + frame.height() <= area.bottom() + 1; ++y)
        for (int x = area.left(); x + frame.width() <= area.right() + 1; ++x)
            if (const QRect r(QPoint(x, y), frame.size()); titleBarClear(r) && (least < 0 || covered(r) < least))
                least = covered(r);
    ASSERT_GE(least, 0);
    EXPECT_TRUE(titleBarClear(QRect(placed, frame.size()))) << "placed at " << placed.x() << "," << placed.y();
    EXPECT_EQ(covered(QRect(placed, frame.size())), least) << "placed at " << placed.x() << "," << placed.y();
    EXPECT_TRUE(area.contains(QRect(placed, frame.size())));

    // Shown there, the window moves to that place.
    VWindow window;
    window.setGeometry(frame);
    window.show();
    QCoreApplication::processEvents();
    const QRect before = frame;
    const QRect now = window.frameGeometry().intersected(WindowPlacement::keptClearFrame());
    EXPECT_LT(static_cast<long long>(now.width()) * now.height(), covered(before) / 2)
        << "at " << window.x() << "," << window.y();
}
