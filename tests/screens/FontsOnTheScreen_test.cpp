// Every window in the font the operator picks, on the 1280 x 1024 screen of an
// operator's station: each window shows that font in all its controls (never a
// smaller face), and it fits the screen or, where the screen is too small, takes the
// screen's room and scrolls, every control reachable. The meter display in its
// Horizontal and Box layouts opens whole where the screen holds its meters.

#include "control/ControlChannel.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "editors/signals/InChanCondDefView.h"
#include "editors/signals/SignalEdit.h"
#include "monitors/MeterDispView.h"
#include "monitors/MeterDisplay.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VFont.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/ShellSlots.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/signals/ConfigurationSlots.h"
#include "tests/support/WindowCheck.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

namespace {

const QSize kStationScreen(1280, 1024);

// A configuration that gives every window something to show: inputs of every kind
// and a calculation, a defined Force input, four meters of the four kinds, a scope,
// and a channel with a PIDF mode and a valve drive.
class FontsOnTheScreen : public ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry().size(), kStationScreen)
            << "the test runs on the offscreen platform with the station's screen: "
               "QT_QPA_PLATFORM=offscreen:configfile=tests/screens/screen-1280x1024.json (as ctest runs it)";
        ProgramTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(populate());
        System& s = *system();
        load = configslots::definedInput(s, 3, u"Axial Load");
        ASSERT_NE(load, nullptr);
        stress = configslots::input(s, s.numHardwareInputs + 1);
        MStatus status;
        for (int i = 0; i < 4; ++i) {
            auto* slot = cvCast<SystemMeter>(s.meterHardwareList->getItemAt(i));
            ASSERT_NE(slot, nullptr);
            ASSERT_EQ(slot->getTypeList().setSelectedIndex(1 + i, &status), 1) << status.displayText().toUtf8();
            ASSERT_EQ(slot->getHeldMeter()->signalList.setSelectedObject(i % 2 ? stress : load, &status), 1)
                << status.displayText().toUtf8();
        }
        auto* scope = cvCast<CvScope>(s.scopeList->getItemAt(0));
        ASSERT_NE(scope, nullptr);
        ASSERT_EQ(scope->channelAt(0)->signalList.setSelectedObject(cvCast<Signal>(s.timeSignal), &status), 1);
        ASSERT_EQ(scope->channelAt(1)->signalList.setSelectedObject(load, &status), 1);
        ControlChannel* axial = cvCast<SystemControlChannel>(s.channelHardwareList->getItemAt(0))->getHeldChannel();
        auto* modeSlot = cvCast<SystemControlMode>(axial->modeSlots->getItemAt(0));
        ASSERT_EQ(modeSlot->getTypeChoice().setSelectedName(Text(u"PIDF"), &status), 1);
        auto* pidf = cvCast<PIDF>(modeSlot->getHeldMode());
        ASSERT_NE(pidf, nullptr);
        ASSERT_EQ(pidf->commandSourceChoice.setSelectedName(Text(u"Segment Generator"), &status), 1);
        ASSERT_EQ(pidf->feedbackChoice.setSelectedObject(load, &status), 1) << status.displayText().toUtf8();
        ASSERT_EQ(axial->getNameParm().puts(Text(u"Axial")), 1);
        ASSERT_EQ(axial->driveTypeChoice.setSelectedName(Text(u"371 Valve"), &status), 1)
            << status.displayText().toUtf8();
        QCoreApplication::processEvents();
    }

    void useFont(int points)
    {
        const VFont font(views()->viewFont()->faceName(), points);
        views()->setViewFont(&font);
        QCoreApplication::processEvents();
    }

    // Every input shows in the one of `units` its dimension has.
    void useUnits(const std::vector<const char*>& units)
    {
        for (int number = 1; number <= system()->numHardwareInputs + 1; ++number) {
            InputSignal* in = configslots::input(*system(), number);
            if (!in || !in->unitList.getList())
                continue;
            for (const char* unit : units)
                if (in->unitList.getList()->getIndexOfName(Text::fromUtf8(unit)) >= 0) {
                    MStatus status;
                    EXPECT_EQ(in->unitList.setSelectedName(Text::fromUtf8(unit), &status), 1) << unit;
                }
        }
        QCoreApplication::processEvents();
    }

    // Edit Input Signals on input slot `number`.
    void pick(ViewManager& edit, int number)
    {
        ASSERT_EQ(cvCast<SignalEdit>(&edit)->signalChoice().setSelectedObject(configslots::slot(*system(), number)),
                  1);
    }

    InputSignal* load = nullptr;
    InputSignal* stress = nullptr;
};

// The widgets of the window that show text in their own font: the meters' values,
// two points larger than the rest of the window, and what they hold.
std::set<const QWidget*> largerValues(QWidget* window)
{
    std::set<const QWidget*> out;
    for (MeterDispView* v : WindowProbe(window).all<MeterDispView>())
        for (int which : {0, 1}) {
            QWidget* box = v->valueBox(which);
            out.insert(box);
            for (QWidget* inside : box->findChildren<QWidget*>())
                out.insert(inside);
        }
    return out;
}

// The window's scrolled rows: the scroll area holding them, none for a window
// without one.
QScrollArea* rowsArea(QWidget* window)
{
    return window->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
}

// What is wrong with the window in the font of `points` on the station's screen, one
// line each: a control in another font, the window off the screen, scrolling where
// the screen would hold the window whole, a control that scrolling does not bring
// whole into view.
std::vector<std::string> fontAndFitProblems(QWidget* window, int points)
{
    std::vector<std::string> out;
    const std::set<const QWidget*> values = largerValues(window);
    std::map<int, int> otherSizes; // points: controls
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window))
            continue;
        const int expected = values.count(w) ? points + 2 : points;
        if (w->font().pointSize() != expected)
            ++otherSizes[w->font().pointSize()];
    }
    for (auto [size, controls] : otherSizes)
        out.push_back(std::to_string(controls) + " controls show " + std::to_string(size) + " points");
    // Its menus too (the menu bar's, not the bar's own overflow popups).
    for (const QMenu* popup : window->findChildren<QMenu*>())
        if (const auto* menu = dynamic_cast<const VPopupMenu*>(popup); menu && menu->font().pointSize() != points)
            out.push_back("the menu " + menu->title().toStdString() + " shows " +
                          std::to_string(menu->font().pointSize()) + " points");
    const QRect screen = window->screen()->availableGeometry();
    if (!screen.contains(window->frameGeometry()))
        out.push_back("the window is not wholly on the screen");
    QScrollArea* area = rowsArea(window);
    if (!area || !area->widget())
        return out;
    QWidget* contents = area->widget();
    const QSize view = area->viewport()->size();
    // A window scrolls only where the screen is too small: it then takes the screen's
    // room in that direction.
    if (contents->width() > view.width() && window->frameGeometry().width() != screen.width())
        out.push_back("it scrolls sideways in a window narrower than the screen");
    if (contents->height() > view.height() && window->frameGeometry().height() != screen.height())
        out.push_back("it scrolls up and down in a window lower than the screen");
    // Every control scrolled to shows whole.
    for (QWidget* c : contents->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(window) || c->width() > view.width() || c->height() > view.height())
            continue;
        area->ensureWidgetVisible(c, 0, 0);
        const QRect shown(c->mapTo(area->viewport(), QPoint(0, 0)), c->size());
        if (!area->viewport()->rect().contains(shown))
            out.push_back(std::string(c->metaObject()->className()) + " does not show whole when scrolled to");
    }
    area->horizontalScrollBar()->setValue(0);
    area->verticalScrollBar()->setValue(0);
    for (const std::string& p : WindowProbe(window).geometryProblems())
        out.push_back(p);
    return out;
}

} // namespace

TEST_F(FontsOnTheScreen, EveryWindowShowsTheChosenFontAndFitsTheScreenOrScrolls)
{
    struct Window
    {
        int index; // -1: the main window
        const char* name;
        // Puts the window on the page it is looked at on; none: as it opens.
        std::function<void(ViewManager&)> page;
    };
    const Window windows[] = {
        {-1, "main window", nullptr},
        {ShellSlots::SignalEdit, "Edit Input Signals on a calculation",
         [this](ViewManager& m) { pick(m, system()->numHardwareInputs + 1); }},
        {ShellSlots::SignalEdit, "Edit Input Signals on a DC input",
         [this](ViewManager& m) { pick(m, 3); }},
        {ShellSlots::OutputSignalEdit, "Edit Output Signals", nullptr},
        {ShellSlots::CtrlChanEdit, "Edit Control Channels", nullptr},
        {ShellSlots::CalcConstEdit, "Edit Calculation Constants", nullptr},
        {ShellSlots::ActionEdit, "Edit Detector Actions", nullptr},
        {ShellSlots::RSKPEdit, "Edit RSKP Display", nullptr},
        {ShellSlots::MeterEdit, "Edit Meters", nullptr},
        {ShellSlots::ScopeEdit, "Edit Scope", nullptr},
        {ShellSlots::ToolBarEdit, "Edit Toolbar", nullptr},
        {ShellSlots::SignalAdjust, "Adjust Input Signals", nullptr},
        {ShellSlots::CtrlChanAdjust, "Adjust Tuning", nullptr},
        {ShellSlots::ErrDetAdjust, "Adjust Error Detectors", nullptr},
        {ShellSlots::AdjustUnderPeak, "Adjust Underpeak Detectors", nullptr},
        {ShellSlots::ValveAdjust, "Adjust Drive", nullptr},
        {ShellSlots::SignalDisplay, "Display Input Signals", nullptr},
        {ShellSlots::DetectorDisplay, "Display Detector Actions", nullptr},
        {ShellSlots::MeterDisplay, "Display Meters",
         [](ViewManager& m) { cvCast<MeterDisplay>(&m)->setVertical(); }},
        {ShellSlots::UpdateRate, "Performance Rate", nullptr},
        {ShellSlots::Fault, "Fault Status Window", nullptr},
        {ShellSlots::CtrlModeEdit, "Edit Control Modes", nullptr},
        {ShellSlots::CompensatorAdjust, "Adjust Compensators", nullptr},
    };
    system()->faultList.addItem(Text(u"Hydraulic Pressure Low"), nullptr);
    // The units an operator picks: the SI set's, and longer English ones.
    const std::vector<std::vector<const char*>> unitSets{{"kN", "mm", "degC"}, {"lbf", "in", "degF"}, {"kip", "in", "K"}};
    for (const std::vector<const char*>& units : unitSets)
    for (int points : {8, 12, 16}) {
        useUnits(units);
        useFont(points);
        for (const Window& w : windows) {
            SCOPED_TRACE(std::string(w.name) + " at " + std::to_string(points) + " points in " + units[0] + ", " +
                         units[1] + ", " + units[2]);
            QWidget* window = views()->getMainWindow();
            if (w.index >= 0) {
                ViewManager* m = views()->viewModelAt(w.index);
                ASSERT_EQ(m->showWindow(), 1);
                if (w.page)
                    w.page(*m);
                window = m->getWindow();
            }
            ASSERT_NE(window, nullptr);
            window->show();
            QCoreApplication::processEvents();
            EXPECT_EQ(fontAndFitProblems(window, points), std::vector<std::string>{});
        }
    }
}

// The meters in a row or in a box open whole, sized to them, without a scroll bar,
// where the screen holds them: four meters in a row at 8 points, two at 12, and the
// box of four at both.
TEST_F(FontsOnTheScreen, TheMetersInARowOrABoxOpenWholeWhereTheScreenHoldsThem)
{
    struct Case
    {
        const char* name;
        int points;
        int meters;
        bool box; // else in a row
    };
    const Case cases[] = {
        {"FourInARowAt8", 8, 4, false},
        {"FourInARowAt12", 12, 4, false},
        {"FourInARowAt16", 16, 4, false},
        {"TwoInARowAt12", 12, 2, false},
        {"BoxOfFourAt8", 8, 4, true},
        {"BoxOfFourAt12", 12, 4, true},
    };
    auto* display = cvCast<MeterDisplay>(views()->viewModelAt(ShellSlots::MeterDisplay));
    ASSERT_NE(display, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MStatus status;
        for (int i = c.meters; i < 4; ++i)
            ASSERT_EQ(cvCast<SystemMeter>(system()->meterHardwareList->getItemAt(i))
                          ->getTypeList()
                          .setSelectedIndex(0, &status),
                      1)
                << status.displayText().toUtf8();
        useFont(c.points);
        // The layout chosen, then the window opened afresh in it.
        ASSERT_EQ(display->showWindow(), 1);
        ASSERT_EQ(c.box ? display->setBox() : display->setHorizontal(), 1);
        display->closeWindow();
        QCoreApplication::processEvents();
        ASSERT_EQ(display->showWindow(), 1);
        QWidget* window = display->getWindow();
        window->show();
        QCoreApplication::processEvents();
        QScrollArea* area = rowsArea(window);
        ASSERT_NE(area, nullptr);
        EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        const std::vector<MeterDispView*> meters = WindowProbe(window).all<MeterDispView>();
        EXPECT_EQ(static_cast<int>(meters.size()), c.meters);
        for (MeterDispView* m : meters) {
            const QRect shown(m->mapTo(area->viewport(), QPoint(0, 0)), m->size());
            EXPECT_TRUE(area->viewport()->rect().contains(shown)) << m->groupTitle().toUtf8();
        }
        EXPECT_EQ(fontAndFitProblems(window, c.points), std::vector<std::string>{});
        display->closeWindow();
        QCoreApplication::processEvents();
        // The meters taken out come back for the next case.
        for (int i = c.meters; i < 4; ++i) {
            auto* slot = cvCast<SystemMeter>(system()->meterHardwareList->getItemAt(i));
            ASSERT_EQ(slot->getTypeList().setSelectedIndex(1 + i, &status), 1);
            ASSERT_EQ(slot->getHeldMeter()->signalList.setSelectedObject(i % 2 ? stress : load, &status), 1);
        }
    }
}

// The dialogs the windows open show the chosen font too, whole on the screen.
TEST_F(FontsOnTheScreen, TheDialogsShowTheChosenFont)
{
    struct Dialog
    {
        const char* name;
        std::function<void()> open; // shows the dialog, which the scripted operator closes
    };
    const Dialog dialogs[] = {
        {"Debug Options", [this] { views()->viewModelAt(ShellSlots::Debug)->showWindow(); }},
        {"Load Path Stiffness", [this] { views()->viewModelAt(ShellSlots::LPStiff)->showWindow(); }},
        {"Assign Sensor",
         [this] {
             ViewManager* edit = views()->viewModelAt(ShellSlots::SignalEdit);
             ASSERT_EQ(edit->showWindow(), 1);
             pick(*edit, 3);
             const auto groups = WindowProbe(edit->getWindow()).all<InChanCondDefView>();
             ASSERT_FALSE(groups.empty());
             groups.front()->assignButton()->press();
         }},
    };
    for (int points : {8, 12, 16}) {
        useFont(points);
        for (const Dialog& d : dialogs) {
            SCOPED_TRACE(std::string(d.name) + " at " + std::to_string(points) + " points");
            windowcheck::ScriptedModals modals;
            bool shown = false;
            modals.runDialog([&](ModalRequest& r) {
                shown = true;
                r.dialog->show();
                QCoreApplication::processEvents();
                EXPECT_EQ(fontAndFitProblems(r.dialog, points), std::vector<std::string>{});
                r.endFromOutside();
            });
            d.open();
            EXPECT_TRUE(shown);
        }
    }
}

// The help window in the font of the program's windows, with a search made: the search
// line, its hit count and the contents read whole, whatever the number of topics found.
TEST_F(FontsOnTheScreen, TheHelpSearchShowsItsHitCountWhole)
{
    for (int points : {8, 12, 16}) {
        useFont(points);
        HelpWindow* help = HelpWindow::showContents(views()->getMainWindow());
        ASSERT_NE(help, nullptr);
        // A word of one topic, one of a few, one of nearly every topic.
        for (const char* words : {"shunt", "interlock", "the"}) {
            SCOPED_TRACE(std::string(words) + " at " + std::to_string(points) + " points");
            const QStringList found = help->search(QString::fromLatin1(words));
            ASSERT_FALSE(found.isEmpty());
            QCoreApplication::processEvents();
            WindowProbe(help).settle();
            QLabel* count = help->hitCount();
            ASSERT_NE(count, nullptr);
            EXPECT_EQ(count->text(), QString::number(found.size()));
            EXPECT_TRUE(count->isVisibleTo(help));
            EXPECT_EQ(count->font().pointSize(), points);
            // The whole number in the label, and the label whole in the window.
            const int needed = count->fontMetrics().horizontalAdvance(count->text());
            EXPECT_GE(count->contentsRect().width(), needed)
                << count->width() << " px for " << count->text().toStdString();
            EXPECT_TRUE(help->rect().contains(QRect(count->mapTo(help, QPoint(0, 0)), count->size())));
            EXPECT_EQ(fontAndFitProblems(help, points), std::vector<std::string>{});
        }
        help->clearSearch();
        help->close();
    }
}
