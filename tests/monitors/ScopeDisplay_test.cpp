// The scope display: shown only with the real controller and a defined scope, the
// run-state table, run and stop over every scope with each failure reported once,
// reset, closing, the colour dialog beside the running scope, its font and printing.

#include "MonitorFixture.h"

#include "core/objects/ControllerRefusal.h"
#include "displays/CVPoints.h"
#include "monitors/ScopeColorDialog.h"
#include "monitors/ScopeView.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VPrinter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace monitortest;

namespace {
// Counts the calls of a scope's colour-change callback, so that a test can tell one colour set
// from none or several. The callback is connected with the address of an instance, so the instance
// has to be disconnected before it goes away.
struct ColorSpy
{
    int onChange(int)
    {
        ++changes;
        return 1;
    }
    int changes = 0;
};
} // namespace

// Each test starts with X and Y2 on Axial and Y1 on Torque. A test that needs the window calls
// openDisplay(), changes the run state through a button, a menu item or the display itself, and
// then has expectRunState() compare all the controls at once.
class ScopeDisplayTest : public MonitorTest
{
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        defineScope(scope(), axial, torque, axial);
    }
    // The controller mode is set before the views are made and shown, because showWindow() answers
    // 0 in the simulated modes. The check on it is an EXPECT since an ASSERT cannot be used in a
    // function that returns a value.
    ScopeDisplay* openDisplay()
    {
        realController();
        makeViews();
        ScopeDisplay* d = scopeDisplay();
        EXPECT_EQ(d->showWindow(), 1);
        return d;
    }
    // Holds the whole run-state table. Stopped: Run, Print and the file menu are on and Stop is
    // off. Running: the reverse. Reset and Scope stay on in both states. Menu items answer with 1
    // or 0, buttons and the menu with a bool.
    void expectRunState(ScopeDisplay* d, bool stopped)
    {
        EXPECT_EQ(d->menuItem("Run")->isItemEnabled(), stopped ? 1 : 0);
        EXPECT_EQ(d->menuItem("Stop")->isItemEnabled(), stopped ? 0 : 1);
        EXPECT_EQ(d->fileMenu()->isEnabled(), stopped);
        EXPECT_EQ(d->button("Run")->isEnabled(), stopped);
        EXPECT_EQ(d->button("Stop")->isEnabled(), !stopped);
        EXPECT_EQ(d->button("Print")->isEnabled(), stopped);
        EXPECT_TRUE(d->button("Reset")->isEnabled());
        EXPECT_TRUE(d->button("Scope")->isEnabled());
    }
    // The event loop's turn: what was let go is deleted.
    static void letGo()
    {
        // processEvents() called outside a running event loop leaves deferred deletions waiting,
        // so they are sent explicitly afterwards. Without the second step a QPointer to a closed
        // dialog would still be set.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives each channel that has a buffer three points, so that a later count of 0 proves a
    // clearing and not a buffer that was empty all along.
    static void fill(CvScope* s)
    {
        const float values[] = {1.0f, 2.0f, 3.0f};
        for (int i = 0; i < 3; ++i)
            if (CVPoints* p = s->channelAt(i)->points)
                p->append(values, 3);
    }
};

TEST_F(ScopeDisplayTest, ShownOnlyWithTheRealControllerAndADefinedScope)
{
    // The views are built anew for each mode and dropped again, so openDisplay() below starts from
    // none. It also replaces the mode left behind by the last pass.
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim}) {
        KRMObject::programRunMode = mode;
        makeViews();
        EXPECT_EQ(scopeDisplay()->isViewValid(), 0) << mode;
        EXPECT_EQ(scopeDisplay()->showWindow(), 0) << mode;
        views.reset();
    }
    ScopeDisplay* d = openDisplay();
    OrderedRelSizeView* w = d->window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->getNumRows(), 1);
    auto* view = cvCast<ScopeView>(w->controlAt(0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getScope(), scope());
    EXPECT_EQ(w->popups().size(), 2u);
    EXPECT_EQ(d->button("Scope")->getTip().toUtf8(), "Edit Scope");
    expectRunState(d, true);
    // The last scope leaving the list closes the window.
    MStatus status;
    // Undefining the only scope closes the window within this call: the checks below run without a
    // turn of the event loop.
    ASSERT_EQ(scope()->enableState.setState(0, &status), 1);
    EXPECT_EQ(d->getWindow(), nullptr);
    EXPECT_EQ(d->isViewValid(), 0);
}

TEST_F(ScopeDisplayTest, RunStopAndResetFollowTheRunStateTable)
{
    ScopeDisplay* d = openDisplay();
    // Run goes through the button and Stop, further down, through the menu item, so both routes to
    // the display's commands are covered.
    d->button("Run")->press();
    EXPECT_EQ(scope()->runState, CvScope::Running);
    expectRunState(d, false);
    // Reset clears the points and keeps the run state.
    fill(scope());
    d->button("Reset")->press();
    EXPECT_EQ(scope()->runState, CvScope::Running);
    EXPECT_EQ(scope()->channelAt(1)->points->getCount(), 0);
    expectRunState(d, false);
    d->menuItem("Stop")->trigger();
    EXPECT_EQ(scope()->runState, CvScope::Stopped);
    expectRunState(d, true);
    // A scope that stops by itself switches the controls too.
    d->runAll();
    // The state change is announced on the scope itself and not through the display, so the
    // controls can only follow by listening to the scope.
    scope()->fireStateChange(CvScope::Stopped);
    expectRunState(d, true);
    d->stopAll();
}

TEST_F(ScopeDisplayTest, AFailingScopeIsReportedOnceAndTheOthersChange)
{
    CvScope* second = addScope();
    defineScope(second, torque, axial);
    ScopeDisplay* d = openDisplay();
    ASSERT_EQ(system->scopeValidList->getCount(), 2);
    ASSERT_EQ(d->window()->getNumRows(), 2);
    // The injected status makes one start fail: the first scope in the list meets it, and the
    // second then starts normally.
    krm_test::injectStatus("DrpStart", 1060);
    // The answer is queued before the run because the message is modal. With one answer queued and
    // none pending afterwards, the refusal was shown; its text combines 1343 with the injected
    // 1060.
    modals->answerMessage(MessageBoxResult::Ok, ControllerRefusal::status(1343, 1060).displayText());
    d->runAll();
    EXPECT_EQ(modals->pendingSteps(), 0u);
    // Both scopes are fetched by their place in the valid list, since that order decides which of
    // them meets the injected failure.
    auto* first = cvCast<CvScope>(system->scopeValidList->getItemAt(0));
    auto* other = cvCast<CvScope>(system->scopeValidList->getItemAt(1));
    EXPECT_EQ(first->runState, CvScope::Stopped);
    EXPECT_EQ(other->runState, CvScope::Running);
    d->stopAll();
    EXPECT_EQ(other->runState, CvScope::Stopped);
}

TEST_F(ScopeDisplayTest, ClosingStopsAndClearsEveryScope)
{
    ScopeDisplay* d = openDisplay();
    d->runAll();
    ASSERT_EQ(scope()->runState, CvScope::Running);
    fill(scope());
    // Closes the widget itself, as the operator would, instead of calling the display's own
    // closeWindow(). The scope outlives its window, so its state and points can still be checked.
    d->getWindow()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(d->getWindow(), nullptr);
    EXPECT_EQ(scope()->runState, CvScope::Stopped);
    EXPECT_EQ(scope()->channelAt(1)->points->getCount(), 0);
}

TEST_F(ScopeDisplayTest, TheColourDialogStaysBesideTheScopeAndSetsOnlyWhatChanged)
{
    ScopeDisplay* d = openDisplay();
    ColorSpy spy;
    scope()->conColorChangeCB(Callback1Ptr<int, int>(&spy, &ColorSpy::onChange));
    d->runAll();
    // The call returns with the dialog still open, which is what lets the scope run on beside it.
    ASSERT_EQ(d->chooseColors(), 1);
    // A QPointer turns null when its object is deleted, so the later checks tell a deleted dialog
    // from one that is merely hidden.
    QPointer<ScopeColorDialog> dialog = d->colorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isWindowOpen());
    EXPECT_EQ(dialog->title().toUtf8(), "Scope Display Options");
    // A second Colors... raises the open dialog.
    ASSERT_EQ(d->chooseColors(), 1);
    EXPECT_EQ(d->colorDialog(), dialog.data());
    int dialogs = 0;
    // The same pointer from colorDialog() would not rule out a second dialog left behind, so the
    // window's descendants are counted too.
    for (QWidget* w : d->window()->findChildren<QWidget*>())
        dialogs += dynamic_cast<ScopeColorDialog*>(w) ? 1 : 0;
    EXPECT_EQ(dialogs, 1);
    // OK without a change sets nothing.
    dialog->okButton()->press();
    letGo();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(d->colorDialog(), nullptr);
    EXPECT_EQ(spy.changes, 0);
    // Only Y2 changed: only Y2 is set.
    ASSERT_EQ(d->chooseColors(), 1);
    dialog = d->colorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->workingChoice(CvScope::Y2Axis).getSelectedIndex(), 13);
    // The dialog works on its own choices and the scope changes only on OK. Here Y2 goes from 13
    // to 11 while the other four keep their values, so exactly one callback is expected.
    ASSERT_EQ(dialog->choiceBox(CvScope::Y2Axis)->choose(11), 1);
    dialog->okButton()->press();
    letGo();
    EXPECT_EQ(spy.changes, 1);
    const int expected[] = {7, 16, 0, 10, 11};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scope()->colorChoices[static_cast<size_t>(i)].getSelectedIndex(), expected[i]) << i;
    // Cancel after changing all five sets none.
    ASSERT_EQ(d->chooseColors(), 1);
    dialog = d->colorDialog();
    // Index 2 differs from all of the current 7, 16, 0, 10 and 11, so each box really changes
    // before Cancel discards the lot.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(dialog->choiceBox(i)->choose(2), 1);
    dialog->cancelButton()->press();
    letGo();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(spy.changes, 1);
    // Closing the window lets an open dialog go.
    ASSERT_EQ(d->chooseColors(), 1);
    dialog = d->colorDialog();
    d->getWindow()->close();
    letGo();
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(d->colorDialog(), nullptr);
    // The spy is a local and the scope outlives this test body, so the callback must be
    // disconnected here.
    scope()->disconColorChangeCB(Callback1Ptr<int, int>(&spy, &ColorSpy::onChange));
}

TEST_F(ScopeDisplayTest, FontDefaultsByLanguageAndDesktop)
{
    struct Case
    {
        const char16_t* language;
        int bottom;
        Text face;
        int size;
        int charSet;
    };
    // Outside Japan the scope reads in the face of the application's other windows.
    const Text application = Text(QApplication::font().family().toStdU16String());
    // 600 and 601 pin the step in point size: 10 at a desktop bottom of 600, 8 one pixel below.
    // Japan keeps 10 points even at 1080.
    const Case cases[] = {{u"English", 600, application, 10, 0},
                          {u"English", 601, application, 8, 0},
                          {u"German", 1080, application, 8, 0},
                          {u"Japan", 1080, Text(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"), 10, 128}};
    for (const Case& c : cases) {
        // Language and desktop bottom are passed in, so the result does not depend on the screen
        // the test runs on.
        const ScopeDisplay::FontDefaults d = ScopeDisplay::fontDefaults(Text(c.language), c.bottom);
        EXPECT_EQ(d.faceName, c.face) << c.bottom;
        EXPECT_EQ(d.pointSize, c.size) << c.bottom;
        EXPECT_EQ(d.charSet, c.charSet) << c.bottom;
    }
}

TEST_F(ScopeDisplayTest, SelectFontKeepsTheRecordsCharacterSetAndTheViewFontIsIgnored)
{
    ScopeDisplay* d = openDisplay();
    const std::uint8_t charSet = d->recordCharSet();
    const VFont before = d->displayFont();
    const VFont other(Text(u"DejaVu Sans"), 20);
    // Changes the font of the other monitoring windows. The scope display keeps its own, so both
    // its stored font and its window stay as before.
    views->setViewFont(&other);
    EXPECT_EQ(d->displayFont(), before);
    EXPECT_EQ(d->getWindow()->font().pointSize(), before.pointSize());
    modals->chooseFont(VFont(Text(u"DejaVu Sans"), 12));
    ASSERT_EQ(d->selectFont(), 1);
    EXPECT_EQ(d->displayFont().faceName(), Text(u"DejaVu Sans"));
    EXPECT_EQ(d->displayFont().pointSize(), 12);
    EXPECT_EQ(d->recordCharSet(), charSet);
    EXPECT_EQ(d->getWindow()->font().pointSize(), 12);
    EXPECT_EQ(d->window()->controlAt(0, 0)->font().pointSize(), 12);
    // A cancelled font dialog still counts as success: selectFont() answers 1 and the 12 points
    // chosen before remain.
    modals->cancelFont();
    ASSERT_EQ(d->selectFont(), 1);
    EXPECT_EQ(d->displayFont().pointSize(), 12);
}

TEST_F(ScopeDisplayTest, PrintsTheGraphsToAPdf)
{
    ScopeDisplay* d = openDisplay();
    fill(scope());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scope.pdf"));
    d->printer()->printToFile(Text(path.toStdU16String()));
    // The operator is told where the printout went.
    auto told = [&](const QString& file) {
        // The check runs while the message is showing, after this lambda has returned, so the file
        // name is captured by value.
        modals->answerMessage(MessageBoxResult::Ok).during = [file](ModalRequest& r) {
            EXPECT_NE(r.text.str().find(file.toStdU16String()), std::u16string::npos) << r.text.toUtf8();
        };
    };
    told(path);
    d->button("Print")->press();
    EXPECT_EQ(modals->pendingSteps(), 0u);
    EXPECT_TRUE(QFileInfo(path).exists());
    EXPECT_GT(QFileInfo(path).size(), 0);
    // The printer stays with the window for the next print.
    EXPECT_EQ(d->printer()->documentName(), Text(u"Corvanta Scope Display"));

    // The next print asks before it replaces that printout: Cancel prints nothing,
    // No prints beside it, Yes replaces it.
    QFile(path).resize(1);
    // The first printout has just been cut to one byte as a marker: a size of 1 later means it was
    // left alone, a larger one that it was printed again.
    const QString beside = dir.filePath(QStringLiteral("scope (2).pdf"));
    modals->answerMessage(MessageBoxResult::Cancel).during = [&](ModalRequest& r) {
        EXPECT_NE(r.text.str().find(path.toStdU16String()), std::u16string::npos) << r.text.toUtf8();
    };
    d->button("Print")->press();
    EXPECT_EQ(QFileInfo(path).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(beside));
    // Two messages follow in this order: the question about replacing, then the notice naming the
    // new file.
    modals->answerMessage(MessageBoxResult::No);
    told(beside);
    d->button("Print")->press();
    EXPECT_EQ(QFileInfo(path).size(), 1) << "the earlier printout stays";
    EXPECT_GT(QFileInfo(beside).size(), 1);
    modals->answerMessage(MessageBoxResult::Yes);
    // After No the printer's target is the second file, so this time the question and the notice
    // concern that one.
    told(beside);
    QFile(beside).resize(1);
    d->button("Print")->press();
    EXPECT_GT(QFileInfo(beside).size(), 1) << "replaced when the operator said so";
    EXPECT_EQ(modals->pendingSteps(), 0u);
}

// The window opens again where the operator left it, in its own font, whatever the
// font of the other windows.
TEST_F(ScopeDisplayTest, TheWindowOpensAgainWhereItStood)
{
    realController();
    makeViews();
    // The large font is set between making the views and showing the window, which is why
    // openDisplay() is not used here.
    const VFont large(VFont().faceName(), 16);
    views->setViewFont(&large);
    ScopeDisplay* d = scopeDisplay();
    ASSERT_EQ(d->showWindow(), 1);
    d->getWindow()->show();
    QCoreApplication::processEvents();
    d->getWindow()->setGeometry(150, 120, 520, 410);
    QCoreApplication::processEvents();
    // Read back instead of assuming 150, 120, 520 and 410, because the window system may adjust
    // what was asked for.
    const QRect stood = d->getWindow()->geometry();
    d->getWindow()->close();
    letGo();
    ASSERT_EQ(d->getWindow(), nullptr);
    ASSERT_EQ(d->showWindow(), 1);
    d->getWindow()->show();
    QCoreApplication::processEvents();
    const QRect again = d->getWindow()->geometry();
    // Each value may differ by up to 2 pixels: a window that stood at x 150 passes anywhere from
    // 148 to 152.
    for (auto [was, is] : {std::pair{stood.x(), again.x()},
                           {stood.y(), again.y()},
                           {stood.width(), again.width()},
                           {stood.height(), again.height()}})
        EXPECT_NEAR(is, was, 2) << "stood at " << stood.x() << "," << stood.y() << " " << stood.width() << "x"
                                << stood.height() << ", opens at " << again.x() << "," << again.y() << " "
                                << again.width() << "x" << again.height();
}
