/*
 * Runs the whole program inside a test, once or several times in a row, and plays workflow steps
 * against its live windows. The constructor prepares a private folder, a profile and a stand.
 * After that, play() starts each run and a polling timer calls playFromLoop() once the main window
 * is visible. The steps therefore run inside the program's own event loop, and the position in
 * next_ carries over from one run to the next. Lookups go through application(), which can be
 * null, so they pass null on instead of failing. Actions end in settle(), and answers to boxes
 * have to be scripted before the action that raises them.
 */
#include "tests/workflow/OperatorSession.h"

#include "app/ProgramComposition.h"
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/StartupTimer.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/CVToolBar.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/VWindow.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "platform/winsupport/ArgumentSource.h"
#include "shell/CorvantaViews.h"
#include "shell/StationSide.h"
#include "tests/support/ControllerEventsHandedOn.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace {

// A label as the operator reads it: without its mnemonic marks.
QString plain(const QString& label)
{
    // Both sides of a menu comparison pass through here, so a test may write a label with or
    // without its marks: "E&xit " and "Exit" both become "Exit".
    QString out = label;
    out.remove(QLatin1Char('&'));
    return out.trimmed();
}

QString qs(const Text& text)
{
    return QString::fromStdString(text.toUtf8());
}

std::string slug(const QString& text)
{
    // Each run of other characters becomes one dash, with none at the start or end: "Input Signals
    // (A/D)" gives "input-signals-a-d".
    std::string out;
    for (QChar c : text) {
        if (c.isLetterOrNumber())
            out += static_cast<char>(c.toLower().toLatin1());
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out;
}

const char* stepName(int step)
{
    static const char* const names[] = {
        "start",    "input-signals", "control-channels", "tuning", "detectors-actions", "outputs",
        "monitors", "files"};
    // The table has eight names, for steps 0 to 7; any other number gets the neutral "step"
    // instead of reading outside the array.
    return step >= 0 && step < 8 ? names[step] : "step";
}

} // namespace

OperatorSession::OperatorSession(int runMode) : runMode_(runMode)
{
    std::random_device random;
    // The random suffix keeps sessions that share the temp directory out of each other's files.
    folder_ = std::filesystem::temp_directory_path() / ("cv-workflow-" + std::to_string(random()));
    std::filesystem::create_directories(folder_);
    // The folder and runMode_ must be set by now, and the profile must be written before its path
    // is handed to the stand.
    writeProfile();
    stand_ = std::make_unique<StandProbe>(profilePath(), folder_ / "config");
    program::compose(); // as main composes the program
    // The handler records a failure and returns, so a request to end the process does not take the
    // test runner down with it.
    CorvantaAppClass::setProcessExit([](int code) { FAIL() << "the process was ended with " << code; });
    modals_ = std::make_unique<windowcheck::ScriptedModals>();
}

OperatorSession::~OperatorSession()
{
    // Events still queued are handled while the stand exists; only then are the process-wide hooks
    // cleared, so that none outlives this session. The folder goes last, after the stand that was
    // given paths inside it.
    modals_.reset();
    QCoreApplication::processEvents();
    CorvantaAppClass::setProcessExit(nullptr);
    CorvantaAppClass::setViewRootMaker(nullptr);
    CorvantaAppClass::setConfigurationShown(nullptr);
    StationSide::setFaultsShown(nullptr);
    winsupport::setCommandLine(std::nullopt);
    stand_.reset();
    // The run mode is static state, so it is put back for whatever runs next in the same process.
    KRMObject::programRunMode = KRMObject::RunModeUnknown;
    // The error_code overload reports a failed removal without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

// The shipped default profile with the session's run mode.
void OperatorSession::writeProfile() const
{
    const std::filesystem::path shipped =
        StandProbe::shippedDataDir().parent_path() / "profile" / "corvanta.ini";
    std::ifstream in(shipped, std::ios::binary);
    ASSERT_TRUE(in) << shipped;
    // Any mode other than the two simulations is written as "Controller".
    const char* mode = runMode_ == KRMObject::TotalSim           ? "Total_Sim"
                       : runMode_ == KRMObject::ControllerDefSim ? "Controller_Def_Sim"
                                                                 : "Controller";
    std::ostringstream out;
    std::string line;
    // rfind with position 0 is a prefix test. In mode 1 the line starting "Program_Run_Mode="
    // becomes "Program_Run_Mode=Total_Sim", and other lines are copied. If no line has that
    // prefix, none is added.
    while (std::getline(in, line))
        out << (line.rfind("Program_Run_Mode=", 0) == 0 ? std::string("Program_Run_Mode=") + mode : line)
            << '\n';
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(profilePath(), std::ios::binary | std::ios::trunc) << out.str();
}

int OperatorSession::play(const std::vector<Step>& steps, std::vector<std::string> arguments)
{
    // Only the address is kept, so the caller's vector must live until play() returns; steps_ is
    // cleared at the end for that reason.
    steps_ = &steps;
    next_ = 0;
    int result = 0;
    // Set so that the loop is entered for the first run; each pass clears it again, and only a
    // restartWith() call during that run brings another.
    restartAsked_ = true;
    restartArguments_ = std::move(arguments);
    while (restartAsked_) {
        restartAsked_ = false;
        std::vector<std::string> line{"corvanta"};
        line.insert(line.end(), restartArguments_.begin(), restartArguments_.end());
        winsupport::setCommandLine(line);
        // The program reads its run mode from the profile as it starts.
        KRMObject::programRunMode = KRMObject::RunModeUnknown;
        ++runs_;
        QTimer driver;
        int waited = 0;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            OrderedAppView* main = mainWindow();
            if (isRunning() && main && main->isVisible()) {
                // The timer must stop before the steps begin: they process events themselves, and
                // another tick would start playing a second time from within a step.
                driver.stop();
                playFromLoop();
                return;
            }
            // At 10 ms a tick, this gives the main window roughly ten seconds to appear. Without
            // an application object to shut down, the event loop is told to exit directly, so that
            // runProgram() can return.
            if (++waited > 1000) {
                driver.stop();
                ADD_FAILURE() << "the main window did not come up";
                if (CorvantaAppClass* app = startup::application())
                    app->systemShutdown();
                else
                    QCoreApplication::exit(1);
            }
        });
        driver.start(10);
        result = startup::runProgram();
        StationPanel::closeForProgram();
        EXPECT_EQ(startup::application(), nullptr);
        // A fatal failure ends the session even when a restart was asked for.
        if (::testing::Test::HasFatalFailure())
            break;
    }
    steps_ = nullptr;
    return result;
}

void OperatorSession::playFromLoop()
{
    // The exchange empties restartFirst_ before the step is called, so it runs in one run only,
    // and a restart it asks for itself can store a new one.
    if (Step first = std::exchange(restartFirst_, Step())) {
        first(*this);
        settle();
    }
    // next_ moves on before the step is called, so a step that exits the program counts as played
    // and the next run begins with the one after it. isRunning() is checked again before each
    // step, because the previous one may have ended the run.
    while (steps_ && next_ < steps_->size() && isRunning() && !::testing::Test::HasFatalFailure()) {
        (*steps_)[next_++](*this);
        settle();
    }
    // The normal way out: a step has ended the program, and restartAsked_ stays as that step left
    // it for play() to read.
    if (!isRunning())
        return;
    if (!::testing::Test::HasFatalFailure() && next_ >= steps_->size())
        ADD_FAILURE() << "the workflow left the program running";
    // Reached only with the program still up. The restart wish is dropped so that the shutdown
    // below also ends play().
    restartAsked_ = false;
    application()->systemShutdown();
}

void OperatorSession::restartWith(std::vector<std::string> arguments, Step first)
{
    // Only notes the wish; the step still has to end the run itself. It must be called while a run
    // is in progress, since play() clears the flag at the start of each one.
    restartAsked_ = true;
    restartArguments_ = std::move(arguments);
    restartFirst_ = std::move(first);
}

CorvantaAppClass* OperatorSession::application() const
{
    return startup::application();
}

System* OperatorSession::system() const
{
    CorvantaAppClass* app = application();
    return app ? app->getSystem() : nullptr;
}

CorvantaViews* OperatorSession::views() const
{
    CorvantaAppClass* app = application();
    return app ? dynamic_cast<CorvantaViews*>(app->getViews()) : nullptr;
}

OrderedAppView* OperatorSession::mainWindow() const
{
    CorvantaViews* root = views();
    return root ? root->getMainWindow() : nullptr;
}

bool OperatorSession::isRunning() const
{
    CorvantaAppClass* app = application();
    // A requested quit already counts as not running, although the application object still exists
    // until the run has unwound.
    return app && !app->isQuitRequested() && app->getSystem();
}

VMenuItem* OperatorSession::menuItem(std::initializer_list<Text> path) const
{
    return menuItem(mainWindow(), path);
}

VMenuItem* OperatorSession::menuItem(QWidget* window, std::initializer_list<Text> path) const
{
    // A path needs at least a menu and an item.
    if (!window || path.size() < 2)
        return nullptr;
    auto label = path.begin();
    QMenu* menu = nullptr;
    // The first popup with a matching title is taken.
    for (VPopupMenu* popup : window->findChildren<VPopupMenu*>())
        if (!menu && plain(popup->title()) == plain(qs(*label)))
            menu = popup;
    // Each label but the last must lead to a submenu. For {A, B, C}, B is found in menu A and its
    // submenu is searched for C; if B has no submenu, menu becomes null and the answer is null.
    for (++label; menu && label != path.end(); ++label) {
        QAction* found = nullptr;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && plain(action->text()) == plain(qs(*label)))
                found = action;
        if (!found)
            return nullptr;
        if (std::next(label) == path.end())
            return dynamic_cast<VMenuItem*>(found);
        menu = found->menu();
    }
    return nullptr;
}

bool OperatorSession::choose(std::initializer_list<Text> path)
{
    return choose(mainWindow(), path);
}

bool OperatorSession::choose(QWidget* window, std::initializer_list<Text> path)
{
    VMenuItem* item = menuItem(window, path);
    std::string named;
    // Builds the path for the failure messages, such as "File > Exit".
    for (const Text& label : path)
        named += (named.empty() ? "" : " > ") + label.toUtf8();
    if (!item) {
        ADD_FAILURE() << "no menu item " << named;
        return false;
    }
    if (!item->isItemEnabled()) {
        ADD_FAILURE() << "the menu item " << named << " is not enabled";
        return false;
    }
    item->trigger();
    settle();
    return true;
}

CvPicButton* OperatorSession::toolbarButton(const Text& tip) const
{
    OrderedAppView* main = mainWindow();
    CVToolBar* bar = main ? main->getToolBar() : nullptr;
    // Controls of other kinds are skipped; a missing main window or toolbar gives null.
    for (int i = 0; bar && i < bar->getNumControls(); ++i)
        if (auto* button = dynamic_cast<CvPicButton*>(bar->controlAt(i)); button && button->getTip() == tip)
            return button;
    return nullptr;
}

std::string OperatorSession::shownIn(VWindow* control)
{
    // A null control, or one of another kind, reads as an empty string, the same as a control that
    // is empty.
    if (auto* box = dynamic_cast<ChoiceBox*>(control))
        return box->comboBox()->currentText().toStdString();
    if (auto* line = dynamic_cast<VfyEditLineView*>(control))
        return line->lineEdit()->text().toStdString();
    if (auto* text = dynamic_cast<TextBxView*>(control))
        return text->getText().toUtf8();
    if (auto* label = dynamic_cast<StrTextBox*>(control))
        return label->getText().toUtf8();
    return {};
}

std::vector<std::string> OperatorSession::offeredBy(VWindow* control)
{
    std::vector<std::string> entries;
    if (auto* box = dynamic_cast<ChoiceBox*>(control))
        for (int i = 0; i < box->comboBox()->count(); ++i)
            entries.push_back(box->comboBox()->itemText(i).toStdString());
    return entries;
}

CvPicButton* OperatorSession::windowButton(QWidget* window, const Text& tip) const
{
    // Only an OrderedView is asked for its toolbar; any other window gives null.
    auto* rows = dynamic_cast<OrderedView*>(window);
    CVToolBar* bar = rows ? rows->getToolBar() : nullptr;
    for (int i = 0; bar && i < bar->getNumControls(); ++i)
        if (auto* button = dynamic_cast<CvPicButton*>(bar->controlAt(i)); button && button->getTip() == tip)
            return button;
    return nullptr;
}

VWindow* OperatorSession::window(const Text& caption) const
{
    // Captions must match exactly, unlike menu labels, which lose their marks and outer spaces.
    const QString wanted = qs(caption);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == wanted)
            if (auto* w = dynamic_cast<VWindow*>(top))
                return w;
    return nullptr;
}

VWindow* OperatorSession::open(std::initializer_list<Text> path, const Text& caption)
{
    if (!choose(path))
        return nullptr;
    // Relies on choose() having settled, so the window must be visible by then. A miss is a
    // non-fatal failure, and the caller gets null to check.
    VWindow* shown = window(caption);
    EXPECT_NE(shown, nullptr) << "no window \"" << caption.toUtf8() << "\" after its menu item";
    return shown;
}

bool OperatorSession::clickOk(QWidget* dialog) const
{
    WindowProbe probe(dialog);
    VWindow* ok = probe.byLabel(Text::resource(9046));
    // The result is kept before settling, since the events that follow may close the dialog.
    const bool clicked = probe.click(ok);
    settle();
    return clicked;
}

std::vector<std::string> OperatorSession::calls(const std::string& prefix) const
{
    return stand_->calls(prefix);
}

void OperatorSession::clearCalls() const
{
    stand_->clearCalls();
}

StationHands OperatorSession::panel() const
{
    return StationHands(*this, StationPanel::programPanel());
}

void OperatorSession::useSteppedStand(bool stepped) const
{
    stand_->useSteppedTime(stepped);
}

void OperatorSession::stepStand(double seconds) const
{
    stand_->step(seconds);
}

float OperatorSession::standReading(int channel) const
{
    return stand_->reading(channel);
}

void OperatorSession::restartPolls() const
{
    // Updates that are switched off stay off; only running ones are stopped and started again.
    if (System* s = system(); s && s->windowUpdatesEnabled) {
        s->enableWindowUpdates(0);
        s->enableWindowUpdates(1);
    }
}

void OperatorSession::startCycle(int channel, double amplitude, double frequency)
{
    // At the station's panel, as the operator does: hydraulics on, then a sine.
    const StationHands hands = panel();
    ASSERT_NE(hands.window(), nullptr) << "the station's panel stands beside the program";
    // Hydraulics are switched on only when the channel's manifold is not yet High, so a repeated
    // call goes straight to the new sine.
    if (stand_->manifold(channel) != StationControls::High) {
        ASSERT_TRUE(hands.hydraulicsOn());
    }
    ASSERT_TRUE(hands.startCycle(channel, StationControls::Shape::Sine, amplitude, frequency));
}

void OperatorSession::settle() const
{
    // Work that one pass leaves behind can be picked up by the next. The passes do not wait for
    // events yet to arrive; awaitStation() and awaitEvents() are for that.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

bool OperatorSession::awaitStation(const std::function<bool()>& done) const
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested first, so one that already holds returns without handling events.
    // Each pass spends at most about 5 ms on events, then yields so that other threads can run.
    // After 60000 ms the condition is asked one last time and that answer is returned.
    while (!done()) {
        if (waited.elapsed() > 60000)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

void OperatorSession::awaitEvents() const
{
    // Without a system or a dispatcher there is nothing to wait on, and only settle() runs. A
    // refused or late marker is a non-fatal failure, so the step goes on.
    if (SystemDispatch* dispatch = system() ? system()->dispatch : nullptr) {
        switch (controllerevents::awaitHandedOn(*dispatch)) {
        case controllerevents::HandedOn::MarkerRefused:
            ADD_FAILURE() << "the controller refused the marker queued behind its events";
            break;
        case controllerevents::HandedOn::Late:
            ADD_FAILURE() << "the program's event thread handed on no event for a minute";
            break;
        case controllerevents::HandedOn::Yes:
        case controllerevents::HandedOn::NotListening:
            break;
        }
    }
    settle();
}

void OperatorSession::picture(int step, QWidget* window, const std::string& name) const
{
    ASSERT_NE(window, nullptr) << "step " << step << ": no window to picture";
    char number[8];
    // Two digits keep the pictures in step order when sorted by name: step 3 with the caption
    // "Gain Setup" gives "03-tuning-gain-setup".
    std::snprintf(number, sizeof number, "%02d", step);
    const std::string shown = name.empty() ? slug(window->windowTitle()) : name;
    windowcheck::lookAt(window, std::string(number) + "-" + stepName(step) + "-" + shown);
}

void OperatorSession::exitThroughMenu(int saveAnswer)
{
    // The save question comes only when the configuration changed since it was last
    // opened or saved.
    if (application()->isChanged())
        modals().answerMessage(saveAnswer, Text::resource(2040));
    choose({Text::resource(2500), Text::resource(2505)});
}

void OperatorSession::openThroughMenu(const std::filesystem::path& file)
{
    const Text path = Text::fromUtf8(file.string());
    // Both answers are scripted before the menu item is chosen, because the boxes come up while
    // choose() is still at work.
    modals().chooseFile(ModalRequest::Kind::OpenFile, path);
    if (application()->isChanged())
        modals().answerMessage(MessageBoxResult::No, Text::resource(2040));
    ASSERT_TRUE(choose({Text::resource(2500), Text::resource(2501)}));
    settle();
    ASSERT_EQ(application()->getFileName(), path) << "the file did not open";
}
