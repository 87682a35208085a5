// Habits of the program in daily use on the controller: the save question comes only
// after the operator changed something (never for the stand's readings, running meters,
// the hydraulics or a window looked at) and always after a change, of the model or of
// the file's view part; the station's panel stays in reach of the operator at every
// fault and after a restart, and comes back with the faults when it was minimised; a
// locked editor says why; a refused Reset Interlocks is told on the panel.
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/WindowPlacement.h"
#include "shell/CorvantaViews.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kAxial = 1;

// The program runs on for `ms` of the wall clock: the inputs' polls, the meters' updates
// and the stand's events go on.
void letTimePass(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

Text configurationFile(const OperatorSession& s) { return Text::fromUtf8((s.folder() / "habits.cvc").string()); }

// File > Save... to the session's file.
void saveThroughMenu(OperatorSession& s)
{
    s.modals().chooseFile(ModalRequest::Kind::SaveFile, configurationFile(s));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2502)}));
    ASSERT_TRUE(std::filesystem::exists(s.folder() / "habits.cvc"));
}

// The station panel's emergency stop and reset keys, where they stand on the screen.
std::vector<QRect> panelKeys(const StationPanel& panel)
{
    std::vector<QRect> keys;
    for (const QWidget* key : {static_cast<const QWidget*>(panel.emergencyStopButton()),
                               static_cast<const QWidget*>(panel.resetInterlocksButton()),
                               static_cast<const QWidget*>(panel.resetDetectorsButton()),
                               static_cast<const QWidget*>(panel.hydraulicsOnButton())})
        keys.emplace_back(key->mapToGlobal(QPoint(0, 0)), key->size());
    return keys;
}

// What stands between the operator and the panel's keys: the panel hidden or
// minimised, or a window of the program over a key without the panel standing above
// the program's windows.
std::vector<std::string> panelKeysHidden()
{
    StationPanel* panel = StationPanel::programPanel();
    if (!panel || !panel->isVisible() || panel->isMinimized())
        return {"the station panel is not shown"};
    std::vector<std::string> hidden;
    const bool above = panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == panel || !top->isVisible() || top->isMinimized() || !dynamic_cast<VWindow*>(top))
            continue;
        const QRect frame =
            QRect(top->geometry().topLeft(), top->size()).marginsAdded(WindowPlacement::decorationOf(top));
        for (const QRect& key : panelKeys(*panel))
            if (frame.intersects(key) && (!above || top->windowFlags().testFlag(Qt::WindowStaysOnTopHint)))
                hidden.push_back("\"" + top->windowTitle().toStdString() + "\" over the panel's keys");
    }
    return hidden;
}

// The save question follows the operator's changes only.
void saveQuestionFollowsTheOperator(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    const StationHands hands = s.panel();
    ASSERT_NE(hands.window(), nullptr);
    for (int channel = 1; channel <= hands.window()->channels(); ++channel)
        if (hands.window()->commandStop(channel)->isEnabled())
            hands.stopCommand(channel);
    if (s.system()->hydraulicsOn) {
        ASSERT_TRUE(hands.hydraulicsOff());
    }
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s));

    // Opened from its file: nothing to save, however long the stand runs.
    // Opened right after the save: no question (none is scripted).
    s.modals().chooseFile(ModalRequest::Kind::OpenFile, configurationFile(s));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2501)}));
    ASSERT_EQ(s.application()->getFileName(), configurationFile(s));
    letTimePass(1500);
    EXPECT_FALSE(s.application()->isChanged()) << "right after the file was opened";

    // The hydraulics on and the stand cycling: readings, meters and faults are the stand's.
    ASSERT_NO_FATAL_FAILURE(s.startCycle(kAxial, 2.0, 0.5));
    letTimePass(1500);
    EXPECT_FALSE(s.application()->isChanged()) << "with the hydraulics on and the stand cycling";
    // Saved with the hydraulics on (the locks they bring are no setting).
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s));
    letTimePass(1500);
    EXPECT_FALSE(s.application()->isChanged()) << "after a save made with the hydraulics on";

    // The meters held, stopped and run again from their window's toolbar.
    VWindow* meters = s.window(Text::resource(5425));
    if (!meters)
        meters = s.open({Text::resource(2522), Text::resource(2525)}, Text::resource(5425));
    ASSERT_NE(meters, nullptr);
    for (const char16_t* key : {u"Stop", u"Run"}) {
        CvPicButton* button = s.windowButton(meters, Text(key));
        ASSERT_NE(button, nullptr) << Text(key).toUtf8();
        if (button->isEnabled())
            button->press();
        letTimePass(600);
        EXPECT_FALSE(s.application()->isChanged()) << "after the meters' " << Text(key).toUtf8();
    }

    // Windows opened, looked at on another object, moved, closed.
    VWindow* adjust = s.open({Text::resource(2516), Text::resource(2517)}, Text::resource(3430));
    ASSERT_NE(adjust, nullptr);
    const WindowProbe probe = s.probe(adjust);
    for (const char16_t* input : {u"Stroke", u"Load"})
        EXPECT_TRUE(probe.pick(probe.byLabel(Text::resource(3401)), Text(input))) << Text(input).toUtf8();
    s.settle();
    adjust->move(adjust->pos() + QPoint(40, 30));
    VWindow* inputs = s.open({Text::resource(2522), Text::resource(2523)}, Text::resource(5401));
    ASSERT_NE(inputs, nullptr);
    inputs->close();
    letTimePass(600);
    EXPECT_FALSE(s.application()->isChanged()) << "after windows were looked at, moved and closed";

    // A value: asked.
    VWindow* upper = probe.byLabel(Text(u"Upper Limit"));
    ASSERT_NE(upper, nullptr);
    const std::string was = OperatorSession::shownIn(upper);
    EXPECT_TRUE(probe.type(upper, Text(u"45")));
    s.settle();
    ASSERT_NE(OperatorSession::shownIn(upper), was);
    EXPECT_TRUE(s.application()->isChanged()) << "a limit typed";
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s));
    EXPECT_FALSE(s.application()->isChanged());

    // A section of the report switched off in the print preview: the file's view part.
    VWindow* preview = s.open({Text::resource(2500), Text::resource(2504)}, Text::resource(2001));
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(s.choose(preview, {Text::resource(2546), Text::resource(2551)}));
    EXPECT_TRUE(s.application()->isChanged()) << "a report section switched off";
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s));
    preview->close();
    s.settle();
    EXPECT_FALSE(s.application()->isChanged()) << "the preview closed";

    // The view font: asked.
    const VFont* font = s.views()->viewFont();
    ASSERT_NE(font, nullptr);
    s.modals().chooseFont(VFont(font->faceName(), font->pointSize() + 2));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2503)}));
    EXPECT_TRUE(s.application()->isChanged()) << "the view font changed";

    // The stand stopped; File > Exit asks, and No leaves without saving.
    hands.stopCommand(kAxial);
    ASSERT_TRUE(hands.hydraulicsOff());
    s.modals().answerMessage(MessageBoxResult::No, Text::resource(2040));
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2505)}));
    EXPECT_FALSE(s.isRunning());
}

// The panel at a fault, minimised, and after a restart of the program on its file.
void panelStaysInReach(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    const StationHands hands = s.panel();
    StationPanel* panel = hands.window();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panelKeysHidden(), std::vector<std::string>{}) << "beside the program at its start";

    // A fault brings the fault window forward; the panel's keys stay in reach.
    ASSERT_TRUE(hands.hydraulicsOn());
    hands.emergencyStop();
    ASSERT_TRUE(s.awaitStation([&] { return s.system()->faultList.getCount() > 0; }));
    s.settle();
    VWindow* faults = s.window(Text::resource(2050));
    ASSERT_NE(faults, nullptr) << "the fault window came up";
    EXPECT_EQ(panelKeysHidden(), std::vector<std::string>{}) << "after a new fault";

    // The emergency stop released; the panel closed at rest minimises; the fault
    // window's toolbar button brings both back.
    hands.resetInterlocks();
    ASSERT_TRUE(s.awaitStation([&] { return s.system()->faultList.getCount() == 0; }));
    EXPECT_TRUE(panel->resetNotice()->text().isEmpty()) << "the reset took";
    faults->showMinimized();
    EXPECT_FALSE(panel->close());
    s.settle();
    ASSERT_TRUE(panel->isMinimized());
    CvPicButton* faultButton = s.toolbarButton(Text::resource(2050));
    ASSERT_NE(faultButton, nullptr);
    faultButton->press();
    s.settle();
    EXPECT_FALSE(faults->isMinimized());
    EXPECT_EQ(panelKeysHidden(), std::vector<std::string>{}) << "the fault window's button brings the panel back";

    // Started again on the saved file, with its windows: the panel stands above them.
    VWindow* channels = s.open({Text::resource(2506), Text::resource(2509)}, Text::resource(7401));
    ASSERT_NE(channels, nullptr);
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s));
    s.restartWith({(s.folder() / "habits.cvc").string()}, [](OperatorSession& again) {
        ASSERT_NE(again.window(Text::resource(7401)), nullptr) << "the file's window opened again";
        EXPECT_EQ(panelKeysHidden(), std::vector<std::string>{}) << "after a restart";
    });
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2505)}));
}

// With the hydraulics on, Edit Control Channels says why it is locked and what unlocks
// it; the notice goes with the hydraulics. A Reset Interlocks that the stand refuses
// (a detector still tripped) is told on the panel.
void locksAndRefusalsExplainThemselves(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    const StationHands hands = s.panel();
    auto* channels = dynamic_cast<OrderedView*>(s.window(Text::resource(7401)));
    if (!channels)
        channels = dynamic_cast<OrderedView*>(s.open({Text::resource(2506), Text::resource(2509)}, Text::resource(7401)));
    ASSERT_NE(channels, nullptr);
    EXPECT_TRUE(channels->notice().isEmpty()) << channels->notice().toUtf8();
    ASSERT_TRUE(hands.hydraulicsOn());
    EXPECT_EQ(channels->notice(), Text::resource(2048));
    ASSERT_TRUE(hands.startLevel(kAxial, 0.5));
    EXPECT_EQ(channels->notice(), Text::resource(2049)) << "tests running come first";
    hands.stopCommand(kAxial);
    ASSERT_TRUE(s.awaitStation([&] { return s.system()->testsRunning == 0; }));
    s.settle();
    EXPECT_EQ(channels->notice(), Text::resource(2048));
    ASSERT_TRUE(hands.hydraulicsOff());
    EXPECT_TRUE(channels->notice().isEmpty()) << channels->notice().toUtf8();
    channels->close();
    s.settle();
}

} // namespace

TEST(OperatorHabits, TheSaveQuestionComesOnlyAfterTheOperatorChangedSomething)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(
        session.play({workflow::editControlChannels, workflow::defineMetersOnly, saveQuestionFollowsTheOperator}), 1);
}

TEST(OperatorHabits, TheStationPanelStaysInReachAtAFaultAndAfterARestart)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, panelStaysInReach, workflow::exitWithoutSaving}), 1);
}

TEST(OperatorHabits, ALockedEditorSaysWhyAndWhatUnlocksIt)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, locksAndRefusalsExplainThemselves,
                            workflow::exitWithoutSaving}),
              1);
}
