#include "ShellFixture.h"

#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/ShellSlots.h"

#include <QDir>
#include <QTemporaryDir>

// Writes pictures of the shell's windows into the folder named by
// CORVANTA_SCREENSHOTS (scripts/screenshots); without it, into a temporary folder,
// checking only that they are written.
class Screenshots : public shelltest::ShellTest
{
};

TEST_F(Screenshots, Shell)
{
    QTemporaryDir temp;
    const QByteArray env = qgetenv("CORVANTA_SCREENSHOTS");
    const QString folder = env.isEmpty() ? temp.path() : QString::fromLocal8Bit(env);
    QDir().mkpath(folder);
    auto save = [&](QWidget* window, const char* name) {
        ASSERT_NE(window, nullptr) << name;
        window->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(WindowProbe(window).savePng(folder + QStringLiteral("/shell-") + QLatin1String(name) +
                                                QStringLiteral(".png")))
            << name;
    };
    save(views()->getMainWindow(), "main-window");
    system()->faultList.addItem(Text(u"Emergency Stop InterLock"), nullptr);
    system()->faultList.addItem(Text(u"Drp OverRun"), nullptr);
    save(views()->viewModelAt(ShellSlots::Fault)->getWindow(), "fault-status");
    const std::pair<int, const char*> windows[] = {{ShellSlots::UpdateRate, "performance-rate"},
                                                   {ShellSlots::ToolBarEdit, "edit-toolbar"},
                                                   {ShellSlots::ConfigPreview, "print-preview"}};
    for (auto [index, name] : windows) {
        ViewManager* m = views()->viewModelAt(index);
        ASSERT_EQ(m->showWindow(), 1) << name;
        save(m->getWindow(), name);
    }
}
