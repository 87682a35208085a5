// File > Open keeps the windows on screen: where the file's windows are the ones open
// (the same window in the same place), each window stays the same window on the
// screen and shows the file's objects, its controls working on them and on nothing of
// the configuration it replaced; windows the file does not have close, windows only
// the file has open; a file that does not load leaves every window bound to the
// configuration on screen. Built on the program's application object and view root,
// in total simulation.

#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "editors/signals/CalcConstEdit.h"
#include "editors/signals/CalcVarDefView.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VControl.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/viewutil/WindowProbe.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "signals/CalculatedConstant.h"
#include "tests/shell/OpenOverWindows.h"
#include "tests/shell/ShellViewRoot.h"
#include "tests/signals/ConfigurationSlots.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace {

class KeptWindowsTest : public ::testing::Test, protected OpenOverWindows
{
protected:
    void SetUp() override
    {
        // Windows another test left on screen are not the program's.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before_.insert(w);
        ASSERT_NO_FATAL_FAILURE(
            startProgram(TestStation::twoChannelStation(KRMObject::TotalSim), KRMObject::TotalSim, shellViewRoot));
    }
    void TearDown() override { endProgram(); }

    void closeWindow(int slot)
    {
        ASSERT_EQ(manager(slot)->closeWindow(), 1);
        letGo();
    }
    // Constant 1 named and valued, saved to `file` with the windows open as they are.
    void saveWithConstant(const char* file, const char16_t* name, float value)
    {
        CalculatedConstant* c = configslots::constant(system(), 1);
        ASSERT_NE(c, nullptr);
        MStatus status;
        ASSERT_EQ(c->getNameParm().puts(Text(name)), 1);
        ASSERT_EQ(c->valueNumber.setValue(value, &status), 1) << status.displayText().toUtf8();
        ASSERT_NO_FATAL_FAILURE(save(file));
    }

    // The windows on screen, by the place of their manager (-1: the main window).
    std::map<int, QPointer<QWidget>> windowsOnScreen()
    {
        std::map<int, QPointer<QWidget>> out;
        out[-1] = views().getWindow();
        for (int i = 0; i < views().getNumViewManagers(); ++i)
            if (VWindow* w = manager(i)->getWindow())
                out[i] = w;
        return out;
    }
    // The top-level windows shown, menus and windows of others apart.
    int shownTopLevelWindows() const
    {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += w->isVisible() && !qobject_cast<QMenu*>(w) && !before_.count(w) ? 1 : 0;
        return shown;
    }

    // The value line of Edit Calculation Constants, on the constant it shows.
    VfyEditLineView* constantValueLine()
    {
        auto* edit = cvCast<CalcConstEdit>(manager(ShellSlots::CalcConstEdit));
        return edit && edit->definitionView() ? edit->definitionView()->valueLine() : nullptr;
    }
    VfyEditLineView* constantNameLine()
    {
        auto* edit = cvCast<CalcConstEdit>(manager(ShellSlots::CalcConstEdit));
        return edit && edit->definitionView() ? edit->definitionView()->nameLine() : nullptr;
    }
    // The controls on screen bound to `parameter`, in every window.
    int shownControlsBoundTo(const Parameter* parameter)
    {
        int bound = 0;
        for (const auto& [place, window] : windowsOnScreen())
            for (VControl* c : WindowProbe(window).all<VControl>())
                bound += c->getParameter() == parameter && c->isVisible() ? 1 : 0;
        return bound;
    }
    static QString shown(VfyEditLineView* line) { return line ? line->lineEdit()->text() : QString(); }

    std::set<QWidget*> before_;
};

} // namespace

TEST_F(KeptWindowsTest, AFileWithTheSameWindowsKeepsEachWindowAndBindsItToTheFileObjects)
{
    for (int slot : {ShellSlots::SignalEdit, ShellSlots::CalcConstEdit, ShellSlots::OutputSignalEdit})
        ASSERT_NO_FATAL_FAILURE(showFromMenu(slot));
    ASSERT_NO_FATAL_FAILURE(saveWithConstant("area.cvc", u"Area", 2.5f));
    ASSERT_NO_FATAL_FAILURE(saveWithConstant("span.cvc", u"Span", 7.25f));
    openFromFileMenu(path("area.cvc"));
    letGo();
    ASSERT_EQ(shown(constantNameLine()), QStringLiteral("Area"));
    const std::map<int, QPointer<QWidget>> before = windowsOnScreen();
    ASSERT_EQ(before.size(), 4u);
    const int topLevels = shownTopLevelWindows();
    System* replaced = &system();
    CalculatedConstant* old = configslots::constant(system(), 1);

    ASSERT_EQ(shownControlsBoundTo(&old->valueNumber), 1);
    openFromFileMenu(path("span.cvc"));
    ASSERT_NE(&system(), replaced);
    // Before the replaced configuration goes: no control on screen shows it, and a
    // change to it reaches no window.
    EXPECT_EQ(shownControlsBoundTo(&old->valueNumber), 0);
    EXPECT_EQ(shownControlsBoundTo(&old->getNameParm()), 0);
    MStatus status;
    ASSERT_EQ(old->valueNumber.setValue(99.0f, &status), 1);
    letGo();

    // Every window is the one that stood there, and no other window is on screen.
    const std::map<int, QPointer<QWidget>> after = windowsOnScreen();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [place, window] : before) {
        SCOPED_TRACE(place);
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(after.at(place), window);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(shownTopLevelWindows(), topLevels);

    // The kept window shows the file's constant, and the operator's entry changes it.
    CalculatedConstant* loaded = configslots::constant(system(), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), Text(u"Span"));
    EXPECT_EQ(shown(constantNameLine()), QStringLiteral("Span"));
    EXPECT_EQ(shown(constantValueLine()), QStringLiteral("7.25"));
    QWidget* constants = manager(ShellSlots::CalcConstEdit)->getWindow();
    EXPECT_EQ(WindowProbe(constants).byParameter(&loaded->valueNumber), constantValueLine());
    EXPECT_EQ(shownControlsBoundTo(&loaded->valueNumber), 1) << "the new content is on screen";
    ASSERT_TRUE(WindowProbe(constants).type(constantValueLine(), Text(u"3.5")));
    EXPECT_FLOAT_EQ(loaded->valueNumber.getValue(), 3.5f);
    ASSERT_EQ(loaded->valueNumber.setValue(4.75f, &status), 1);
    EXPECT_EQ(shown(constantValueLine()), QStringLiteral("4.75"));

    // The main window's menus open the file's windows: a window closed and opened
    // again from the kept main window belongs to the file's view root.
    ASSERT_NO_FATAL_FAILURE(closeWindow(ShellSlots::CalcConstEdit));
    ASSERT_NO_FATAL_FAILURE(showFromMenu(ShellSlots::CalcConstEdit));
    EXPECT_EQ(shown(constantValueLine()), QStringLiteral("4.75"));
    EXPECT_TRUE(modals.messages().empty()) << "no box: the files were opened over no change";
}

TEST_F(KeptWindowsTest, AFileWithOtherWindowsMakesAndClosesOnlyTheWindowsThatDiffer)
{
    struct Case
    {
        const char* name;
        std::set<int> onScreen; // open before the file is opened
        std::set<int> inFile;   // open in the file
    };
    const Case cases[] = {
        {"one more", {ShellSlots::CalcConstEdit}, {ShellSlots::CalcConstEdit, ShellSlots::SignalEdit}},
        {"one less", {ShellSlots::CalcConstEdit, ShellSlots::ActionEdit}, {ShellSlots::ActionEdit}},
        {"another", {ShellSlots::SignalEdit, ShellSlots::OutputSignalEdit},
         {ShellSlots::SignalEdit, ShellSlots::CalcConstEdit}},
        {"none kept", {ShellSlots::SignalEdit}, {ShellSlots::ActionEdit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto showOnly = [&](const std::set<int>& wanted) {
            for (int i = 0; i < views().getNumViewManagers(); ++i)
                if (manager(i)->getWindow() && !wanted.count(i))
                    closeWindow(i);
            for (int slot : wanted)
                if (!manager(slot)->getWindow())
                    showFromMenu(slot);
        };
        ASSERT_NO_FATAL_FAILURE(showOnly(c.inFile));
        MStatus status;
        ASSERT_EQ(app->archiveApplication(path("file.cvc"), &status), 1) << status.displayText().toUtf8();
        ASSERT_NO_FATAL_FAILURE(showOnly(c.onScreen));
        const std::map<int, QPointer<QWidget>> before = windowsOnScreen();

        openFromFileMenu(path("file.cvc"));
        letGo();
        const std::map<int, QPointer<QWidget>> after = windowsOnScreen();
        std::set<int> open;
        for (const auto& [place, window] : after)
            if (place >= 0)
                open.insert(place);
        EXPECT_EQ(open, c.inFile);
        EXPECT_EQ(after.at(-1), before.at(-1)) << "the main window stays";
        for (const auto& [place, window] : after) {
            if (place < 0)
                continue;
            SCOPED_TRACE(place);
            EXPECT_TRUE(window->isVisible());
            // A window in both stays the same window; one only the file has is new.
            if (c.onScreen.count(place)) {
                EXPECT_EQ(window, before.at(place));
            } else {
                for (const auto& [p, old] : before)
                    EXPECT_NE(window, old);
            }
        }
        // The windows only the configuration on screen had are gone.
        for (const auto& [place, window] : before) {
            if (place >= 0 && !c.inFile.count(place)) {
                EXPECT_TRUE(window.isNull()) << place;
            }
        }
        EXPECT_EQ(shownTopLevelWindows(), static_cast<int>(c.inFile.size()) + 1);
    }
}

TEST_F(KeptWindowsTest, AFileThatDoesNotLoadLeavesTheWindowsBoundToTheConfigurationOnScreen)
{
    for (int slot : {ShellSlots::SignalEdit, ShellSlots::CalcConstEdit})
        ASSERT_NO_FATAL_FAILURE(showFromMenu(slot));
    ASSERT_NO_FATAL_FAILURE(saveWithConstant("area.cvc", u"Area", 2.5f));
    openFromFileMenu(path("area.cvc"));
    letGo();
    System* onScreen = &system();
    const std::map<int, QPointer<QWidget>> before = windowsOnScreen();
    ASSERT_NO_FATAL_FAILURE(openRefusedCopy("area.cvc"));
    ASSERT_EQ(&system(), onScreen);
    EXPECT_EQ(windowsOnScreen(), before);

    // The constant's window works on the constant on screen, both ways.
    CalculatedConstant* constant = configslots::constant(system(), 1);
    EXPECT_EQ(shown(constantNameLine()), QStringLiteral("Area"));
    EXPECT_EQ(shown(constantValueLine()), QStringLiteral("2.5"));
    ASSERT_TRUE(WindowProbe(manager(ShellSlots::CalcConstEdit)->getWindow()).type(constantValueLine(), Text(u"6")));
    EXPECT_FLOAT_EQ(constant->valueNumber.getValue(), 6.0f);
    MStatus status;
    ASSERT_EQ(constant->valueNumber.setValue(1.5f, &status), 1);
    EXPECT_EQ(shown(constantValueLine()), QStringLiteral("1.5"));
}

TEST_F(KeptWindowsTest, AKeptWindowStaysAsItStoodWithoutBeingBroughtForward)
{
    // A window kept over File > Open keeps its place among the windows: raised and
    // activated like a window made anew, it and the window it took the activation from
    // would be painted whole again.
    for (int slot : {ShellSlots::SignalEdit, ShellSlots::CalcConstEdit, ShellSlots::OutputSignalEdit})
        ASSERT_NO_FATAL_FAILURE(showFromMenu(slot));
    ASSERT_NO_FATAL_FAILURE(save("windows.cvc"));
    std::map<QWidget*, QPoint> places;
    for (const auto& [place, window] : windowsOnScreen())
        places[window.data()] = window->pos();

    // Activations of the kept windows (the main window apart) during the open.
    struct Activations : QObject
    {
        std::set<QObject*> watched;
        int count = 0;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            count += event->type() == QEvent::WindowActivate && watched.count(object) ? 1 : 0;
            return false;
        }
    } activations;
    for (const auto& [place, window] : windowsOnScreen())
        if (place >= 0)
            activations.watched.insert(window.data());
    qApp->installEventFilter(&activations);
    openFromFileMenu(path("windows.cvc"));
    letGo();
    qApp->removeEventFilter(&activations);

    EXPECT_EQ(activations.count, 0);
    for (const auto& [place, window] : windowsOnScreen()) {
        SCOPED_TRACE(place);
        ASSERT_TRUE(places.count(window.data())) << "a kept window, not a new one";
        EXPECT_EQ(window->pos(), places.at(window.data()));
    }
}
