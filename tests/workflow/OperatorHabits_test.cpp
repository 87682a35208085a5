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
#include "platform/viewutil/HelpTable.h"
#include "platform/viewutil/HelpWindow.h"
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
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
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

// The windows the operator put at known places, one of them under the station's panel,
// the others across the screen's lower half; the file saved and the program started
// again on it: every window stands where it stood, the one under the panel too.
void windowsComeBackWhereTheyStood(OperatorSession& s)
{
    ASSERT_EQ(s.runMode(), KRMObject::RealController);
    const QRect kept = WindowPlacement::keptClearFrame();
    ASSERT_FALSE(kept.isEmpty()) << "the station's panel stands beside the program";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const std::vector<std::vector<Text>> menus{{Text::resource(2506), Text::resource(2509)},
                                               {Text::resource(2506), Text::resource(2507)},
                                               {Text::resource(2506), Text::resource(2513)},
                                               {Text::resource(2516), Text::resource(2518)}};
    auto places = std::make_shared<std::map<std::string, QPoint>>();
    std::string underPanel;
    for (std::size_t i = 0; i < menus.size(); ++i) {
        VMenuItem* item = s.menuItem({menus[i][0], menus[i][1]});
        ASSERT_NE(item, nullptr);
        if (!item->isEnabled())
            continue;
        ASSERT_TRUE(s.choose({menus[i][0], menus[i][1]}));
        auto* window = dynamic_cast<VWindow*>(QApplication::activeWindow());
        ASSERT_NE(window, nullptr) << menus[i][1].toUtf8();
        s.settle();
        // The first under the panel, the others stepped across the lower half.
        const QSize frame = window->frameGeometry().size();
        const QPoint put = i == 0 ? kept.topLeft() + QPoint(30, 40)
                                  : QPoint(area.left() + 40 + 70 * static_cast<int>(i),
                                           area.bottom() + 1 - frame.height() - 25 * static_cast<int>(i));
        window->moveFrameTo(put);
        s.settle();
        const QString title = window->windowTitle();
        if (i == 0) {
            ASSERT_TRUE(window->frameGeometry().intersects(kept)) << "not under the panel";
            underPanel = title.toStdString();
        }
        (*places)[title.toStdString()] = window->framePosition();
    }
    ASSERT_GE(places->size(), 3u);
    ASSERT_NO_FATAL_FAILURE(saveThroughMenu(s));
    s.restartWith({(s.folder() / "habits.cvc").string()}, [places, underPanel](OperatorSession& again) {
        again.settle();
        for (const auto& [title, was] : *places) {
            VWindow* window = again.window(Text::fromUtf8(title));
            ASSERT_NE(window, nullptr) << title << " did not open again";
            const QPoint is = window->framePosition();
            EXPECT_NEAR(is.x(), was.x(), 2) << title;
            EXPECT_NEAR(is.y(), was.y(), 2) << title;
        }
        EXPECT_TRUE(again.window(Text::fromUtf8(underPanel))->frameGeometry().intersects(
            WindowPlacement::keptClearFrame()))
            << "the window put under the panel moved";
    });
    ASSERT_TRUE(s.choose({Text::resource(2500), Text::resource(2505)}));
}

// The station panel's page of the manual: F1 on the panel opens it in the program's one
// help window, in the font of the program's windows; and what the page says of the
// program's windows holds on the program: each opens beside the panel, not under it,
// where the screen has room.
void panelHelpHoldsOnTheProgram(OperatorSession& s)
{
    StationPanel* panel = StationPanel::programPanel();
    ASSERT_NE(panel, nullptr);
    const VFont font(s.views()->viewFont()->faceName(), 12);
    s.views()->setViewFont(&font);
    s.settle();
    ASSERT_NE(panel->font().pointSize(), 12) << "the panel keeps a font of its own";
    QTest::keyClick(s.mainWindow(), Qt::Key_F1);
    HelpWindow* help = HelpWindow::current();
    ASSERT_NE(help, nullptr);
    QTest::keyClick(panel, Qt::Key_F1);
    s.settle();
    EXPECT_EQ(HelpWindow::current(), help);
    int helpWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        helpWindows += dynamic_cast<HelpWindow*>(top) && top->isVisible() ? 1 : 0;
    EXPECT_EQ(helpWindows, 1) << "a second help window";
    EXPECT_EQ(help->currentPage().toStdString(), "station-panel.html");
    EXPECT_EQ(help->font().pointSize(), 12) << "not in the program's font";
    help->close();

    // The claim, driven on the program: every window of the menus opens off the panel
    // where the screen has room beside, above or below it.
    const QString page = HelpTable::cv().pageText(QStringLiteral("station-panel.html")).simplified();
    ASSERT_TRUE(page.contains(QStringLiteral("the program's windows open beside it rather than over it")));
    const QRect kept = panel->frameGeometry();
    const QRect area = panel->screen()->availableGeometry();
    const std::vector<std::pair<int, std::vector<int>>> menus{
        {2506, {2507, 2508, 2509, 2528, 2510, 2511, 2512, 2515, 2513, 2514}},
        {2516, {2517, 2518, 2529, 2519, 2520, 2521}},
        {2522, {2523, 2524, 2525, 2526}}};
    int withRoom = 0;
    for (const auto& [menu, items] : menus)
        for (int item : items) {
            const std::initializer_list<Text> path{Text::resource(menu), Text::resource(item)};
            VMenuItem* entry = s.menuItem(path);
            if (!entry || !entry->isEnabled())
                continue;
            ASSERT_TRUE(s.choose(path));
            QWidget* window = QApplication::activeWindow();
            ASSERT_NE(window, nullptr);
            s.settle();
            const QRect frame = window->frameGeometry();
            const bool room = frame.width() <= kept.left() - area.left() || frame.width() <= area.right() - kept.right() ||
                              frame.height() <= kept.top() - area.top() ||
                              frame.height() <= area.bottom() - kept.bottom();
            if (room) {
                ++withRoom;
                EXPECT_FALSE(frame.intersects(kept))
                    << window->windowTitle().toStdString() << " opened under the panel at " << frame.x() << ","
                    << frame.y() << " " << frame.width() << "x" << frame.height();
            }
            window->close();
            s.settle();
        }
    EXPECT_GE(withRoom, 3);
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

TEST(OperatorHabits, StartedOnItsFileTheWindowsStandWhereTheyWereSaved)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, windowsComeBackWhereTheyStood, workflow::exitWithoutSaving}),
              1);
}

TEST(OperatorHabits, F1OnThePanelOpensItsPageWhoseClaimsHold)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, panelHelpHoldsOnTheProgram, workflow::exitWithoutSaving}),
              1);
}

TEST(OperatorHabits, ALockedEditorSaysWhyAndWhatUnlocksIt)
{
    OperatorSession session(KRMObject::RealController);
    EXPECT_EQ(session.play({workflow::editControlChannels, locksAndRefusalsExplainThemselves,
                            workflow::exitWithoutSaving}),
              1);
}
