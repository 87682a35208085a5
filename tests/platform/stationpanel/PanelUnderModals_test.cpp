// The station's panel stands for the station's hardware: whatever window of the program
// is modal (a message box, the file, font and printer dialogs, a dialog window running
// its own modal loop), the panel's Emergency Stop, clicked as a mouse would click it
// (through the window system's path, where Qt blocks the windows a modal window
// blocks), stops the stand. The program's own window stays blocked meanwhile.

#include "platform/stationpanel/StationPanel.h"

#include "platform/controller/SimulatedController.h"
#include "tests/platform/stationpanel/TwoChannelStation.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class PanelUnderModalsTest : public TwoChannelStation
{
protected:
    // A mouse click on `button` of `window`, delivered as the window system delivers it.
    static void clickAsTheMouse(QWidget& window, QWidget& button)
    {
        QWindow* handle = window.windowHandle();
        ASSERT_NE(handle, nullptr);
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, button.mapTo(&window, button.rect().center()));
    }
};

TEST_F(PanelUnderModalsTest, TheEmergencyStopWorksWhateverWindowIsModal)
{
    QWidget program;
    program.resize(400, 300);
    program.show();
    QPushButton* programButton = new QPushButton(QStringLiteral("Edit"), &program);
    int programClicks = 0;
    QObject::connect(programButton, &QPushButton::clicked, [&] { ++programClicks; });
    programButton->show();
    StationPanel panel(sim);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    QPrinter printer;
    const struct
    {
        const char* name;
        // Runs the modal window until `whileOpen` has run in it and closed it.
        std::function<void(std::function<void()> whileOpen)> run;
    } modals[] = {
        {"a message box",
         [&](std::function<void()> whileOpen) {
             QMessageBox box(QMessageBox::Question, QStringLiteral("Corvanta"), QStringLiteral("Save?"),
                             QMessageBox::Yes | QMessageBox::No, &program);
             QTimer::singleShot(0, &box, whileOpen);
             box.exec();
         }},
        {"the open file dialog",
         [&](std::function<void()> whileOpen) {
             QFileDialog dialog(&program, QStringLiteral("Open"));
             dialog.setOption(QFileDialog::DontUseNativeDialog);
             dialog.setAcceptMode(QFileDialog::AcceptOpen);
             QTimer::singleShot(0, &dialog, whileOpen);
             dialog.exec();
         }},
        {"the save file dialog",
         [&](std::function<void()> whileOpen) {
             QFileDialog dialog(&program, QStringLiteral("Save As"));
             dialog.setOption(QFileDialog::DontUseNativeDialog);
             dialog.setAcceptMode(QFileDialog::AcceptSave);
             QTimer::singleShot(0, &dialog, whileOpen);
             dialog.exec();
         }},
        {"the font dialog",
         [&](std::function<void()> whileOpen) {
             QFontDialog dialog(&program);
             QTimer::singleShot(0, &dialog, whileOpen);
             dialog.exec();
         }},
        {"the printer set-up",
         [&](std::function<void()> whileOpen) {
             QPrintDialog dialog(&printer, &program);
             QTimer::singleShot(0, &dialog, whileOpen);
             dialog.exec();
         }},
        {"a dialog window in its own modal loop",
         [&](std::function<void()> whileOpen) {
             QDialog dialog(&program);
             dialog.setWindowModality(Qt::ApplicationModal);
             QEventLoop loop;
             QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
             dialog.show();
             QTimer::singleShot(0, &dialog, whileOpen);
             loop.exec(QEventLoop::DialogExec);
         }},
    };
    for (const auto& m : modals) {
        SCOPED_TRACE(m.name);
        sim.resetInterlocks();
        ASSERT_TRUE(sim.setHydraulicsOn(true));
        panel.refresh();
        ASSERT_TRUE(panel.emergencyStopButton()->isEnabled());
        bool ran = false;
        m.run([&] {
            ran = true;
            QWidget* modal = QApplication::activeModalWidget();
            EXPECT_NE(modal, nullptr) << "no modal window open";
            clickAsTheMouse(panel, *panel.emergencyStopButton());
            EXPECT_TRUE(sim.emergencyStopped()) << "the panel's Emergency Stop was blocked";
            EXPECT_FALSE(sim.hydraulicsOn()) << "the stand runs on";
            clickAsTheMouse(program, *programButton);
            EXPECT_EQ(programClicks, 0) << "the program's window is not blocked by its modal window";
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Modal windows gone, the panel is a window of its own again.
        EXPECT_EQ(panel.windowHandle()->transientParent(), nullptr);
    }
    // And with none open, both answer.
    sim.resetInterlocks();
    ASSERT_TRUE(sim.setHydraulicsOn(true));
    panel.refresh();
    clickAsTheMouse(panel, *panel.emergencyStopButton());
    EXPECT_TRUE(sim.emergencyStopped());
    clickAsTheMouse(program, *programButton);
    EXPECT_EQ(programClicks, 1);
}

} // namespace
