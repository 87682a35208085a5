#include "ShellFixture.h"

#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/QtModalDriver.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/DebugViewManager.h"
#include "shell/ShellMessages.h"
#include "shell/ShellSlots.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

// Writes pictures of the shell's windows into the folder named by
// CORVANTA_SCREENSHOTS (scripts/screenshots); without it, into a temporary folder.
// Every window pictured is also checked as an operator would look at it: a window
// with a control that is empty, clipped, covered or too narrow for its text, or a
// window that does not fit a 1024 x 768 screen at the default font, fails.
class Screenshots : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        folder = windowcheck::screenshotFolder(temp);
    }

    // Pictures `window` as shell-<name>.png and checks its geometry; `screen` is the
    // screen it must fit (the 1024 x 768 one at the default font).
    void picture(QWidget* window, const char* name, QSize screen = QSize(1024, 768))
    {
        ASSERT_NE(window, nullptr) << name;
        window->show();
        QCoreApplication::processEvents();
        WindowProbe probe(window);
        EXPECT_TRUE(probe.savePng(folder + QStringLiteral("/shell-") + QLatin1String(name) + QStringLiteral(".png")))
            << name;
        for (const std::string& p : probe.geometryProblems(screen))
            ADD_FAILURE() << name << ": " << p;
    }

    QTemporaryDir temp;
    QString folder;
};

TEST_F(Screenshots, Shell)
{
    picture(views()->getMainWindow(), "main-window");
    for (const char* fault : {"Emergency Stop InterLock", "Drp OverRun", "Hydraulic Pressure Low"})
        system()->faultList.addItem(Text::fromUtf8(fault), nullptr);
    picture(views()->viewModelAt(ShellSlots::Fault)->getWindow(), "fault-status");
    const std::pair<int, const char*> windows[] = {{ShellSlots::UpdateRate, "performance-rate"},
                                                   {ShellSlots::ToolBarEdit, "edit-toolbar"},
                                                   {ShellSlots::ConfigPreview, "print-preview"}};
    for (auto [index, name] : windows) {
        ViewManager* m = views()->viewModelAt(index);
        ASSERT_EQ(m->showWindow(), 1) << name;
        picture(m->getWindow(), name);
    }
    {
        shelltest::ScriptedModals modals;
        modals.runDialog([&](ModalRequest& r) {
            picture(r.dialog, "debug-options");
            r.endFromOutside();
        });
        views()->viewModelAt(ShellSlots::Debug)->showWindow();
    }
}

// The help window as F1 in a window opens it, at that window's topic.
TEST_F(Screenshots, HelpWindowAtAWindowsTopic)
{
    ViewManager* toolbar = views()->viewModelAt(ShellSlots::ToolBarEdit);
    ASSERT_EQ(toolbar->showWindow(), 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(toolbar->getWindow(), &press);
    ASSERT_NE(HelpWindow::current(), nullptr);
    EXPECT_EQ(HelpWindow::current()->currentPage(), QStringLiteral("edit-toolbar.html"));
    // The help window takes its share of the screen it opens on.
    const QSize screen = HelpWindow::current()->screen()->availableGeometry().size();
    picture(HelpWindow::current(), "help-edit-toolbar", screen);
    // The main window's topic, with its picture.
    QApplication::sendEvent(views()->getMainWindow(), &press);
    EXPECT_EQ(HelpWindow::current()->currentPage(), QStringLiteral("main-window.html"));
    picture(HelpWindow::current(), "help-main-window", screen);
    HelpWindow::current()->close();
}

// The main window in larger fonts: every row shows, within the screen. On a
// screen too small for the rows in that font, the window takes the screen's width
// and scrolls; its controls are checked in its scrolled contents.
TEST_F(Screenshots, MainWindowInEachFontSize)
{
    for (int size : {8, 10, 12, 16}) {
        const VFont font(views()->viewFont()->faceName(), size);
        views()->setViewFont(&font);
        QCoreApplication::processEvents();
        const std::string name = "main-window-" + std::to_string(size) + "pt";
        auto* main = views()->getMainWindow();
        main->show();
        QCoreApplication::processEvents();
        const QRect screen = main->screen()->availableGeometry();
        const QSize decoration = main->frameGeometry().size() - main->size();
        picture(main, name.c_str(), screen.size());
        EXPECT_EQ(main->font().pointSize(), size);
        if (main->fittedSize().width() + decoration.width() <= screen.width() &&
            main->fittedSize().height() + decoration.height() <= screen.height()) {
            // Its rows show without scrolling.
            EXPECT_GE(main->width(), main->fittedSize().width()) << size;
            EXPECT_GE(main->height(), main->fittedSize().height()) << size;
        } else {
            EXPECT_EQ(main->frameGeometry().width(), screen.width()) << size;
        }
    }
}

// The message boxes as the window layer shows them (real boxes, pictured and
// closed from a timer while they wait for the operator): the About box, and an
// error box, which carries the program's caption when it has none of its own.
TEST_F(Screenshots, MessageBoxes)
{
    QtModalDriver driver;
    ScopedModalDriver scope(driver);
    auto nextBox = [&](const char* name, QString& title) {
        QTimer::singleShot(100, [&, name] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr) << name;
            title = box->windowTitle();
            // Room for the whole title in the window manager's title bar.
            EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(title) + 100) << name;
            picture(box, name);
            box->close();
        });
    };
    QString aboutTitle;
    nextBox("about", aboutTitle);
    views()->showAbout();
    EXPECT_EQ(aboutTitle, QStringLiteral("KRM Corvanta"));

    QString errorTitle;
    nextBox("error-box", errorTitle);
    ShellMessages::refuse(views()->getMainWindow(), 2056);
    EXPECT_EQ(errorTitle.toStdU16String(), Text::resource(2000).str());
}
