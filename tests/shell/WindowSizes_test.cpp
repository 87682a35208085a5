// Windows on any font and screen: at every size the font dialog offers, the main
// window and the detector table show the font chosen, lie wholly on the screen and
// show their rows without scrolling where the screen holds them (rows too wide for
// the screen in a large font scroll sideways in a window as wide as the screen),
// and going back to a smaller font shrinks them again.

#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VFont.h"
#include "shell/CVConfigPreview.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/WindowCheck.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QScreen>
#include <gtest/gtest.h>

#include <string>

namespace {

using WindowSizes = ProgramTest;

TEST_F(WindowSizes, WindowsFitTheScreenAtEveryFontOfferedAndShrinkAgain)
{
    struct Shown
    {
        const char* name;
        OrderedView* window;
    };
    ASSERT_EQ(views()->viewModelAt(ShellSlots::DetectorDisplay)->showWindow(), 1);
    const Shown windows[] = {
        {"main window", views()->getMainWindow()},
        {"detector actions", dynamic_cast<OrderedView*>(views()->viewModelAt(ShellSlots::DetectorDisplay)->getWindow())},
    };
    auto useFont = [&](int points) {
        const VFont font(views()->viewFont()->faceName(), points);
        views()->setViewFont(&font);
        QCoreApplication::processEvents();
    };
    useFont(8);
    std::vector<QSize> at8;
    for (const Shown& w : windows) {
        ASSERT_NE(w.window, nullptr) << w.name;
        w.window->show();
        at8.push_back(w.window->size());
    }
    QCoreApplication::processEvents();
    for (int points : QFontDatabase::standardSizes()) {
        useFont(points);
        for (const Shown& w : windows) {
            SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(points) + " points");
            const QRect screen = w.window->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(w.window->frameGeometry()));
            EXPECT_EQ(w.window->font().pointSize(), points);
            const QSize decoration = w.window->frameGeometry().size() - w.window->size();
            if (w.window->fittedSize().width() + decoration.width() <= screen.width())
                EXPECT_GE(w.window->width(), w.window->fittedSize().width()) << "it scrolls sideways";
            else
                EXPECT_EQ(w.window->frameGeometry().width(), screen.width()) << "it scrolls in a narrower window";
            // The rows fill the window: it is no wider than they are.
            EXPECT_LE(w.window->width(), std::max(w.window->fittedSize().width(), w.window->minimumWidth()));
        }
    }
    useFont(8);
    for (std::size_t i = 0; i < std::size(windows); ++i)
        EXPECT_EQ(windows[i].window->size(), at8[i]) << windows[i].name;
}

} // namespace

// The print preview in its own font: on the screen whatever font the operator
// chooses for it.
TEST_F(WindowSizes, ThePrintPreviewStaysOnTheScreenInAnyFont)
{
    auto* preview = cvCast<CVConfigPreview>(views()->viewModelAt(ShellSlots::ConfigPreview));
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->showWindow(), 1);
    for (int points : {8, 16, 28, 72}) {
        SCOPED_TRACE(::testing::Message() << points << " points");
        windowcheck::ScriptedModals modals;
        modals.chooseFont(VFont(Text(u"DejaVu Sans Mono"), points));
        ASSERT_EQ(preview->selectFont(), 1);
        QWidget* w = preview->getWindow();
        w->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
    }
    // Closed and opened again in that font, it is placed on the screen too.
    preview->closeWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(preview->showWindow(), 1);
    preview->getWindow()->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview->getWindow()->screen()->availableGeometry().contains(preview->getWindow()->frameGeometry()));
}
