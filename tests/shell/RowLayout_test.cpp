// A window of rows built while hidden is laid out once, before it is shown: it must come
// up as it would have laid out row by row. Every resource window the menus open, on a
// configuration with an object of every kind, at 8, 12 and 16 points: shown as the program
// builds it, then its rows taken out and put back one by one while it is shown (each
// then laid out at once), the window has the same size and every control the same
// place, and no control lies outside its parent. The suite's name puts it among the
// pictures of scripts/screenshots, which runs it under a real window manager as well.

#include "platform/viewutil/DialogModel.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/WindowCheck.h"

#include <QCoreApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ScreenshotsRowLayout = ProgramTest;

struct Placed
{
    QSize window;
    std::vector<std::vector<QRect>> cells;
};

Placed placed(OrderedView& window)
{
    WindowProbe(&window).settle();
    Placed out{window.size(), {}};
    for (int r = 0; r < window.getNumRows(); ++r) {
        out.cells.emplace_back();
        for (int c = 0; c < window.getNumControls(r); ++c)
            out.cells.back().push_back(window.controlAt(r, c)->geometry());
    }
    return out;
}

// The controls of the window that do not lie wholly in their parent.
std::vector<std::string> outsideTheirParents(OrderedView& window)
{
    std::vector<std::string> out;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (w->isWindow() || !w->isVisibleTo(&window) || !parent || parent->inherits("QScrollArea"))
            continue;
        // The rows stand in the scroll area's viewport, which shows them whole.
        if (!parent->rect().contains(w->geometry()))
            out.push_back(std::string(w->metaObject()->className()) + " in " + parent->metaObject()->className());
    }
    return out;
}

TEST_F(ScreenshotsRowLayout, AWindowBuiltHiddenComesUpAsLaidOutRowByRow)
{
    ASSERT_EQ(EveryKind::populate(*system()), "");
    int checked = 0;
    for (int points : windowcheck::fontSizes()) {
        const VFont font(views()->viewFont()->faceName(), points);
        views()->setViewFont(&font);
        QCoreApplication::processEvents();
        for (int i = 0; i < views()->getNumViewManagers(); ++i) {
            ViewManager* manager = views()->viewModelAt(i);
            if (!manager || cvCast<DialogModel>(manager) || i == ShellSlots::ToolBarEdit || i == ShellSlots::Debug ||
                i == ShellSlots::ConfigPreview || !manager->isViewValid())
                continue;
            ASSERT_EQ(manager->showWindow(), 1) << i;
            auto* window = dynamic_cast<OrderedView*>(manager->getWindow());
            if (!window || window->getNumRows() == 0) {
                manager->closeWindow();
                continue;
            }
            const std::string name = window->windowTitle().toStdString() + " at " + std::to_string(points) + " pt";
            SCOPED_TRACE(name);
            EXPECT_FALSE(window->isLayoutPending());
            const Placed once = placed(*window);
            const QRect screen = window->screen()->availableGeometry();
            const bool fits = window->fittedSize().width() < screen.width() &&
                              window->fittedSize().height() < screen.height();
            if (fits) {
                EXPECT_EQ(outsideTheirParents(*window), std::vector<std::string>());
            }

            // The same rows, each laid out as it comes into the shown window.
            std::vector<std::vector<VWindow*>> rows;
            for (int r = 0; r < window->getNumRows(); ++r) {
                rows.emplace_back();
                for (int c = 0; c < window->getNumControls(r); ++c)
                    rows.back().push_back(window->controlAt(r, c));
            }
            for (int r = window->getNumRows() - 1; r >= 0; --r)
                for (int c = window->getNumControls(r) - 1; c >= 0; --c)
                    window->removeControlAt(r, c);
            for (std::size_t r = 0; r < rows.size(); ++r)
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    window->insertControlAt(rows[r][c], static_cast<int>(r), static_cast<int>(c));
                    EXPECT_FALSE(window->isLayoutPending());
                }
            const Placed rowByRow = placed(*window);
            EXPECT_EQ(once.window, rowByRow.window);
            EXPECT_EQ(once.cells, rowByRow.cells);
            if (fits) {
                EXPECT_EQ(outsideTheirParents(*window), std::vector<std::string>());
            }
            ++checked;
            manager->closeWindow();
            QCoreApplication::processEvents();
        }
    }
    // The windows of every resource kind were there to check.
    EXPECT_GE(checked, 2 * 15);
}

// A hidden window whose rows changed and that is not shown is laid out when the
// program next handles its events: its rows stand one under the other, the window
// fitted to them.
TEST_F(ScreenshotsRowLayout, AHiddenWindowIsLaidOutWhenTheProgramTurns)
{
    OrderedView window(nullptr, VFrame(10, 10, 100, 40));
    for (int r = 0; r < 3; ++r)
        window.insertControlAt(new StrTextBox(Text(u"Row"), VFrame(0, 0, 60, 12), &window), r, 0);
    EXPECT_TRUE(window.isLayoutPending());
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isLayoutPending());
    for (int r = 1; r < window.getNumRows(); ++r)
        EXPECT_GT(window.controlAt(r, 0)->geometry().top(), window.controlAt(r - 1, 0)->geometry().bottom()) << r;
    EXPECT_EQ(window.size(), window.fittedSize());
}

} // namespace
