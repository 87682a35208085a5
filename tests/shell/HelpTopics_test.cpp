// The help table against the program: every help number a window or dialog uses has a
// topic, the topic of a window is the one titled as the window, and F1 in each window
// and the Help button of a dialog open it.
#include "ShellFixture.h"

#include "platform/viewutil/DialogModel.h"
#include "platform/viewutil/HelpTable.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "shell/DebugDialog.h"
#include "shell/ShellSlots.h"

#include <QApplication>
#include <QKeyEvent>

using shelltest::ScriptedModals;
using shelltest::ShellTest;

namespace {
QString qs(const Text& t) { return QString::fromStdU16String(t.str()); }
QString titleOf(const QString& page)
{
    for (const HelpTable::Topic& topic : HelpTable::cv().topics())
        if (topic.page == page)
            return topic.title;
    return {};
}
} // namespace

TEST_F(ShellTest, EveryHelpNumberOfTheWindowsAndDialogsHasItsTopic)
{
    const HelpTable& table = HelpTable::cv();
    EXPECT_FALSE(table.pageOf(views()->getHelpId()).isEmpty()) << "the main window";
    ASSERT_EQ(views()->getNumViewManagers(), ShellSlots::Count);
    for (int index = 0; index < views()->getNumViewManagers(); ++index) {
        ViewManager* m = views()->viewModelAt(index);
        const QString page = table.pageOf(m->getHelpId());
        ASSERT_FALSE(page.isEmpty()) << m->iam()->name() << " (help number " << m->getHelpId() << ")";
        // The window's topic is the one titled as the window.
        EXPECT_EQ(titleOf(page), qs(m->getCaption())) << m->iam()->name();
    }
    // The dialogs the windows open; each dialog's own test holds that it carries its
    // number, and here its topic is the one titled as the dialog.
    struct Dialog { int number; int caption; };
    for (const Dialog& d : {Dialog{306, 3422}, Dialog{307, 3428}, Dialog{408, 3444}, Dialog{419, 7471},
                            Dialog{420, 7480}, Dialog{421, 7500}, Dialog{327, 2150}, Dialog{111, 2080}}) {
        const QString page = table.pageOf(d.number);
        ASSERT_FALSE(page.isEmpty()) << d.number;
        EXPECT_EQ(titleOf(page), qs(Text::resource(d.caption))) << d.number;
    }
}

TEST_F(ShellTest, F1InEachWindowOpensItsTopic)
{
    const HelpTable& table = HelpTable::cv();
    std::vector<std::pair<QWidget*, int>> windows{{views()->getWindow(), views()->getHelpId()}};
    for (int index = 0; index < views()->getNumViewManagers(); ++index) {
        ViewManager* m = views()->viewModelAt(index);
        if (cvCast<DialogModel>(m))
            continue; // a dialog or an operation: no window of its own
        // A window with nothing to show in a new configuration does not open.
        if (m->showWindow() != 1 || !m->getWindow())
            continue;
        windows.emplace_back(m->getWindow(), m->getHelpId());
    }
    ASSERT_GE(windows.size(), 10u);
    for (auto [window, number] : windows) {
        HelpWindow::showContents();
        // Pressed wherever the keyboard is in the window: its deepest first control.
        QWidget* at = window;
        while (!at->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            at = at->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).front();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(at, &press);
        ASSERT_NE(HelpWindow::current(), nullptr);
        EXPECT_EQ(HelpWindow::current()->currentPage(), table.pageOf(number)) << window->windowTitle().toStdString();
    }
}

TEST_F(ShellTest, TheHelpButtonOfADialogOpensItsTopic)
{
    ViewManager* debug = views()->viewModelAt(ShellSlots::Debug);
    ScriptedModals modals;
    modals.runDialog([](ModalRequest& r) {
        auto* dialog = dynamic_cast<DebugDialog*>(r.dialog);
        ASSERT_NE(dialog, nullptr);
        HelpWindow::showContents();
        dialog->helpButton()->press();
        ASSERT_NE(HelpWindow::current(), nullptr);
        EXPECT_EQ(HelpWindow::current()->currentPage(), QStringLiteral("debug-options.html"));
        dialog->cancel();
    });
    debug->showWindow();
}
