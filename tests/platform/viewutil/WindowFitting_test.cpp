#include "platform/parameters/ManyOfList.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowProbe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A window of rows 200 x 100 dialog units, in a font of known size.
struct Rows
{
    Rows() : window(nullptr, VFrame(10, 10, 200, 100))
    {
        const VFont font(VFont().faceName(), 10);
        window.setViewFont(&font);
        window.setFrame(VFrame(10, 10, 200, 100));
    }
    DialogUnits du() const { return window.dialogUnits(); }
    OrderedView window;
};

} // namespace

// Every kind of frame gives a control in a row its size: absolute, fractions of
// the window's frame, and fractions and lengths mixed per coordinate (the
// toolbar editor's transfer list: placed by fractions, sized in units).
TEST(WindowFitting, EveryFrameKindGivesAControlItsSize)
{
    const struct
    {
        const char* name;
        VFrame frame;
        int widthUnits;  // expected width in dialog units; -1: the default cell
        int heightUnits; // expected height in dialog units
    } cases[] = {
        {"Absolute", VFrame(0, 0, 120, 30), 120, 30},
        {"Fractions", VFrame::fractions(0, 0, 0.5, 0.25), 100, 25},
        {"PlacedByFractionsSizedInUnits",
         VFrame(VFrame::encodeFraction(0), VFrame::encodeFraction(0), 150, 60), 150, 60},
        {"WidthInUnitsHeightAFraction", VFrame(0, 0, 80, VFrame::encodeFraction(0.5)), 80, 50},
    };
    for (const auto& c : cases) {
        Rows rows;
        ManyOfList choice;
        auto* control = new ListTransferView(&choice, c.frame, &rows.window);
        rows.window.insertControlAt(control, 0, 0);
        const DialogUnits du = rows.du();
        // Fractions are of the window's frame, rounded once in pixels.
        const int w =
            VFrame::isFraction(c.frame.width())
                ? static_cast<int>(std::lround(VFrame::decodeFraction(c.frame.width()) * du.toPixelsX(200)))
                : du.toPixelsX(c.widthUnits);
        const int h =
            VFrame::isFraction(c.frame.height())
                ? static_cast<int>(std::lround(VFrame::decodeFraction(c.frame.height()) * du.toPixelsY(100)))
                : du.toPixelsY(c.heightUnits);
        EXPECT_EQ(control->size(), QSize(w, h)) << c.name;
    }

    // No frame and no size hint of its own: a default cell, never 1 x 1.
    Rows rows;
    auto* bare = new VWindow(&rows.window);
    rows.window.insertControlAt(bare, 0, 0);
    EXPECT_GE(bare->width(), rows.du().toPixelsX(20));
    EXPECT_GE(bare->height(), rows.du().toPixelsY(8));
}

// A window grows to show its rows when they grow (a larger row, a larger font),
// within the screen.
TEST(WindowFitting, AWindowGrowsToItsRowsWithinTheScreen)
{
    Rows rows;
    rows.window.show();
    const QSize before = rows.window.size();
    rows.window.insertControlAt(
        new StrTextBox(Text(u"Hydraulic state"), VFrame(0, 0, 300, 140), &rows.window), 0, 0);
    EXPECT_GE(rows.window.width(), rows.window.fittedSize().width());
    EXPECT_GE(rows.window.height(), rows.window.fittedSize().height());
    EXPECT_GT(rows.window.width(), before.width());

    const VFont big(VFont().faceName(), 16);
    rows.window.setViewFont(&big);
    QCoreApplication::processEvents();
    const QSize decoration = rows.window.frameGeometry().size() - rows.window.size();
    const QSize fitted = rows.window.fittedSize().boundedTo(available().size() - decoration);
    EXPECT_GE(rows.window.width(), fitted.width());
    EXPECT_GE(rows.window.height(), fitted.height());
    EXPECT_TRUE(available().contains(rows.window.frameGeometry())) << "the window stays on the screen";

    // Rows far larger than the screen: the window takes the screen and scrolls.
    rows.window.insertControlAt(new StrTextBox(Text(u"x"), VFrame(0, 0, 4000, 3000), &rows.window), 1, 0);
    EXPECT_TRUE(available().contains(rows.window.frameGeometry()));
}

// A shown window whose rows are taller (or wider) than the screen is fitted in one
// resize, straight to the screen's size: grown to its rows and shrunk back at once, it
// would be painted whole each time it is fitted again (a window kept over File > Open).
TEST(WindowFitting, RowsLargerThanTheScreenAreFittedInOneResize)
{
    struct Resizes : QObject
    {
        std::vector<QSize> sizes;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Resize)
                sizes.push_back(static_cast<QResizeEvent*>(event)->size());
            return false;
        }
    };
    const struct
    {
        const char* name;
        VFrame rows;
    } cases[] = {{"Taller", VFrame(0, 0, 150, 3000)}, {"Wider", VFrame(0, 0, 4000, 60)},
                 {"Both", VFrame(0, 0, 4000, 3000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        rows.window.show();
        rows.window.insertControlAt(new StrTextBox(Text(u"x"), c.rows, &rows.window), 0, 0);
        QCoreApplication::processEvents();
        const QSize fitted = rows.window.size();
        ASSERT_TRUE(available().contains(rows.window.frameGeometry()));

        Resizes seen;
        rows.window.installEventFilter(&seen);
        rows.window.fitWindow();
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen.sizes.empty()) << "fitted again to the same rows: " << seen.sizes.size() << " resizes";

        // Shrunk by the operator, it is fitted back in one step.
        rows.window.resize(fitted / 2);
        QCoreApplication::processEvents();
        seen.sizes.clear();
        rows.window.fitWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(seen.sizes.size(), 1u);
        EXPECT_EQ(seen.sizes.front(), fitted);
        rows.window.removeEventFilter(&seen);
    }
}

// A frame read from a file may hold anything: the window is placed wholly on the
// available screen, no larger than it, never empty.
TEST(WindowFitting, FramesFromAFileAreKeptOnTheScreen)
{
    const VFrame frames[] = {VFrame(50, 50, 20000, 20000),  VFrame(-5000, -5000, 100, 60),
                             VFrame(30000, 30000, 100, 60), VFrame(10, 10, 0, 0),
                             VFrame(10, 10, -40, -40),      VFrame(VFrame::encodeFraction(0.9), 0, 400, 100)};
    for (const VFrame& f : frames) {
        OrderedView window(nullptr, VFrame(10, 10, 100, 50));
        window.setFrame(f);
        window.show();
        QCoreApplication::processEvents();
        SCOPED_TRACE(::testing::Message()
                     << f.x() << ", " << f.y() << ", " << f.width() << ", " << f.height());
        EXPECT_TRUE(available().contains(window.frameGeometry()));
        EXPECT_GT(window.width(), 20);
        EXPECT_GT(window.height(), 10);
    }
}

// The geometry check sees what an operator would: a clipped label, two controls
// on top of each other, a control outside its window.
TEST(WindowFitting, TheGeometryCheckFindsWhatAnOperatorWouldSee)
{
    Rows good;
    auto* group = new VWindow(&good.window);
    group->resize(300, 60);
    good.window.insertControlAt(group, 0, 0);
    new StrTextBox(Text(u"Pressure"), VFrame::fractions(0, 0, 0.5, 0.5), group);
    new StrTextBox(Text(u"Low"), VFrame::fractions(0.5, 0, 0.5, 0.5), group);
    good.window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe(&good.window).geometryProblems(), std::vector<std::string>{});

    Rows bad;
    auto* box = new VWindow(&bad.window);
    box->resize(300, 60);
    bad.window.insertControlAt(box, 0, 0);
    new StrTextBox(Text(u"A label far too long for the little space it has"),
                   VFrame::fractions(0, 0, 0.1, 0.5), box);
    new StrTextBox(Text(u"One"), VFrame::fractions(0.5, 0, 0.4, 0.5), box);
    new StrTextBox(Text(u"Two"), VFrame::fractions(0.6, 0.2, 0.3, 0.5), box);
    new StrTextBox(Text(u"Out"), VFrame::fractions(0.8, 0.8, 0.6, 0.6), box);
    bad.window.show();
    QCoreApplication::processEvents();
    const auto problems = WindowProbe(&bad.window).geometryProblems();
    auto has = [&](const char* words) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(words) != std::string::npos; });
    };
    EXPECT_TRUE(has("its text needs"));
    EXPECT_TRUE(has("overlaps"));
    EXPECT_TRUE(has("lies outside"));
}

// The check also sees text cut at the top or bottom (a box lower than its font)
// and a control standing on a group's title or frame line; a control clear
// inside the group passes.
TEST(WindowFitting, TheGeometryCheckFindsCutTextAndControlsOnAGroupsFrame)
{
    struct Case
    {
        const char* name;
        QRect place;          // of a label in a titled group of 300 x 120 px
        const char* expected; // words of the problem; none: no problem
    };
    const Case cases[] = {
        {"ClearInside", QRect(20, 50, 200, 30), nullptr},
        {"TooLow", QRect(20, 50, 200, 6), "px high, its text needs"},
        {"OnTheTitle", QRect(150, 0, 100, 30), "crosses the title or frame"},
        {"OnTheBottomLine", QRect(20, 100, 200, 20), "crosses the title or frame"},
    };
    for (const Case& c : cases) {
        Rows rows;
        auto* group = new CtrlGroupBox(Text(u"Output Signal"), VFrame(0, 0, 10, 10), &rows.window);
        group->setFrame(VFrame(0, 0, 300, 120, VFrame::Pixels));
        rows.window.insertControlAt(group, 0, 0);
        auto* label = new StrTextBox(Text(u"12.345"), VFrame(), group);
        label->setGeometry(c.place);
        rows.window.show();
        QCoreApplication::processEvents();
        const auto problems = WindowProbe(&rows.window).geometryProblems();
        if (!c.expected) {
            EXPECT_EQ(problems, std::vector<std::string>{}) << c.name;
            continue;
        }
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.find(c.expected) != std::string::npos; }))
            << c.name << ": " << ::testing::PrintToString(problems);
    }
}

// The check looks at the controls of a scrolling window in its scrolled contents:
// rows far wider than the screen pass while the window scrolls to all of them, and
// fail once it cannot (its sideways scroll bar turned off).
TEST(WindowFitting, TheGeometryCheckLooksAtScrolledRowsInTheirContents)
{
    Rows rows;
    const int units = rows.du().fromPixelsX(available().width() * 2);
    rows.window.insertControlAt(new StrTextBox(Text(u"Station"), VFrame(0, 0, units, 20), &rows.window), 0, 0);
    rows.window.insertControlAt(new StrTextBox(Text(u"Far right"), VFrame(0, 0, 60, 20), &rows.window), 0, 1);
    rows.window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe(&rows.window).geometryProblems(), std::vector<std::string>{});
    auto* area = rows.window.findChild<QScrollArea*>();
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QCoreApplication::processEvents();
    const auto problems = WindowProbe(&rows.window).geometryProblems();
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [](const std::string& p) { return p.find("cannot scroll") != std::string::npos; }))
        << ::testing::PrintToString(problems);
}

// A titled group places its controls by fractions of the area inside its frame
// and below its title: a control framed from the group's top left corner or to
// its far corner stands clear of the title and the frame lines.
TEST(WindowFitting, AGroupPlacesItsControlsInsideItsFrameAndBelowItsTitle)
{
    Rows rows;
    auto* group = new CtrlGroupBox(Text(u"Sensor"), VFrame(0, 0, 160, 40), &rows.window);
    rows.window.insertControlAt(group, 0, 0);
    new StrTextBox(Text(u"Load Cell 100 kN"), VFrame::fractions(0.0, 0.0, 1.0, 0.5), group);
    new StrTextBox(Text(u"Range:"), VFrame::fractions(0.0, 0.5, 0.5, 0.5), group);
    rows.window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe(&rows.window).geometryProblems(), std::vector<std::string>{});
    // Untitled, the frame alone is kept clear.
    group->setGroupTitle(Text());
    QCoreApplication::processEvents();
    EXPECT_EQ(WindowProbe(&rows.window).geometryProblems(), std::vector<std::string>{});
}

// A window of rows takes the size of its rows, shrinking with a smaller font as
// it grows with a larger one; a frame larger than its rows does not leave it
// wider than they are.
TEST(WindowFitting, AWindowShrinksToItsRowsAgain)
{
    OrderedView window(nullptr, VFrame(10, 10, 600, 200));
    const VFont small(VFont().faceName(), 8);
    window.setViewFont(&small);
    window.insertControlAt(new StrTextBox(Text(u"Hydraulic state"), VFrame(0, 0, 200, 40), &window), 0, 0);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), window.fittedSize());
    const QSize at8 = window.size();
    const VFont larger(VFont().faceName(), 12);
    window.setViewFont(&larger);
    QCoreApplication::processEvents();
    EXPECT_GT(window.width(), at8.width());
    window.setViewFont(&small);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), at8);
}

// Rows larger than the screen in the view font keep that font: the window takes the
// screen's room in the direction they are larger in and scrolls there only, every
// control reachable; back in a font in which they fit, the window shows them whole
// again without scrolling.
TEST(WindowFitting, RowsLargerThanTheScreenKeepTheViewFontAndScroll)
{
    struct Case
    {
        const char* name;
        double width;  // of the row at 9 points, a share of the screen's
        double height;
        bool sideways; // scrolls at 16 points
        bool down;
    };
    const Case cases[] = {
        {"Wider", 0.75, 0.1, true, false},
        {"Taller", 0.1, 0.75, false, true},
        {"WiderAndTaller", 0.75, 0.75, true, true},
    };
    const QRect screen = available();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderedView window(nullptr, VFrame(10, 10, 100, 50));
        const VFont normal(VFont().faceName(), 9);
        window.setViewFont(&normal);
        const DialogUnits du = window.dialogUnits();
        auto* row = new StrTextBox(Text(u"Station"),
                                   VFrame(0, 0, du.fromPixelsX(static_cast<int>(screen.width() * c.width)),
                                          du.fromPixelsY(static_cast<int>(screen.height() * c.height))),
                                   &window);
        window.insertControlAt(row, 0, 0);
        window.show();
        QCoreApplication::processEvents();
        const QSize at9 = window.size();
        auto* scroll = window.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);

        const VFont large(VFont().faceName(), 16);
        window.setViewFont(&large);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.font().pointSize(), 16);
        EXPECT_EQ(row->font().pointSize(), 16);
        EXPECT_TRUE(screen.contains(window.frameGeometry()));
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum() > 0, c.sideways);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum() > 0, c.down);
        if (c.sideways) {
            EXPECT_EQ(window.frameGeometry().width(), screen.width());
        }
        if (c.down) {
            EXPECT_EQ(window.frameGeometry().height(), screen.height());
        }
        EXPECT_EQ(WindowProbe(&window).geometryProblems(), std::vector<std::string>{});

        window.setViewFont(&normal);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.size(), at9);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    }
}

// Rows too wide for the screen scroll sideways only: the
// window, fitted when shown and when fitted to its rows again, is as much taller as
// the scroll bar below the rows takes, and no row is cut off at the bottom.
TEST(WindowFitting, RowsTooWideForTheScreenScrollOnlySideways)
{
    OrderedView window(nullptr, VFrame(10, 10, 100, 50));
    const VFont normal(VFont().faceName(), 9);
    window.setViewFont(&normal);
    const int units = window.dialogUnits().fromPixelsX(available().width() * 4);
    for (int row = 0; row < 2; ++row)
        window.insertControlAt(new StrTextBox(Text(u"Station"), VFrame(0, 0, units, 20), &window), row, 0);
    window.show();
    QCoreApplication::processEvents();
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    auto expectSidewaysOnly = [&](const char* when) {
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0) << when;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << when << ": the rows are cut off at the bottom";
    };
    expectSidewaysOnly("shown");
    window.setMaxSize();
    QCoreApplication::processEvents();
    expectSidewaysOnly("fitted to its rows again");
}

// A window whose rows stretch with it fills itself with its cells when it is first
// shown at its frame, as it does after the operator resizes it; its menu and toolbar
// take their part of its frame, not more.
TEST(WindowFitting, AStretchingWindowFillsItselfWhenFirstShown)
{
    OrderedRelSizeView window(nullptr, VFrame(100, 100, 400, 300));
    window.addToolBar(1);
    const QSize framed = window.size();
    auto* cell = new StrTextBox(Text(u"cell"), VFrame::fractions(0, 0, 1, 1), &window);
    window.insertControlAt(cell, 0, 0);
    window.show();
    QApplication::processEvents();
    // The cell spans the window's width and the height below its menu and toolbar.
    auto fills = [&] {
        return cell->width() >= window.width() * 9 / 10 && cell->height() >= window.height() / 2;
    };
    EXPECT_TRUE(fills()) << "the cell is " << cell->width() << " x " << cell->height() << " in a window of "
                         << window.width() << " x " << window.height();
    EXPECT_EQ(window.size(), framed) << "the window grew beyond its frame";
    window.relayout();
    EXPECT_EQ(window.size(), framed) << "a new layout grew the window";
    window.resize(600, 450);
    QApplication::processEvents();
    EXPECT_TRUE(fills()) << "after a resize the cell is " << cell->width() << " x " << cell->height();
}
