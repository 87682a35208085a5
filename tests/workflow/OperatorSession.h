#pragma once
// OperatorSession: the program run as an operator runs it, inside the test. It starts
// the program the way main does (a copy of the shipped default profile in a folder of
// its own, the run mode set in that copy, the command line set as the process would
// have it) and plays the workflow's steps from inside the message loop once the main
// window stands. A step may end the run through File > Exit; when it asked for the
// program to be started again first, the next run begins with the arguments it named
// and the remaining steps go on there.
//
// It gives the steps what an operator reaches: the menu items by their label path, the
// toolbar buttons by their tip, the open windows by caption, a probe on a window, the
// scripted answers to every box and dialog, the station's panel that main shows beside
// the program in run mode 3; and, to check results only, the configuration on screen
// and the stand observed through a StandProbe (its readings and manifolds, the calls
// the program made, and, as test tooling, the stand's stepped time). What moves the
// stand is the panel.

#include "platform/parameters/Text.h"
#include "platform/viewutil/WindowProbe.h"
#include "tests/support/StandProbe.h"
#include "tests/support/WindowCheck.h"
#include "tests/workflow/StationHands.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CorvantaAppClass;
class CorvantaViews;
class CvPicButton;
class OrderedAppView;
class QWidget;
class System;
class VMenuItem;
class VWindow;

class OperatorSession
{
public:
    using Step = std::function<void(OperatorSession&)>;

    // `runMode`: 1 total simulation, 2 controller-definition simulation, 3 the
    // (simulated) controller.
    explicit OperatorSession(int runMode);
    ~OperatorSession();
    OperatorSession(const OperatorSession&) = delete;
    OperatorSession& operator=(const OperatorSession&) = delete;

    int runMode() const { return runMode_; }
    // The session's own folder (the profile copy, the files the operator saves).
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path profilePath() const { return folder_ / "corvanta.ini"; }

    // Starts the program with `arguments` after the program's name and plays `steps`
    // in order; a run that ends with steps left and a restart asked for is followed by
    // the next. Answers the last run's result (1 after a normal run). A step that
    // fails fatally, or steps that leave the program running, end it.
    int play(const std::vector<Step>& steps, std::vector<std::string> arguments = {});
    // Asks for the program to be started again, with `arguments`, once the present
    // run ends; `first` runs in the new run before the remaining steps.
    void restartWith(std::vector<std::string> arguments, Step first = {});
    // The number of runs started so far (1 in the first).
    int runNumber() const { return runs_; }

    // The program on screen.
    CorvantaAppClass* application() const;
    System* system() const;
    CorvantaViews* views() const;
    OrderedAppView* mainWindow() const;
    // True while the program runs (its configuration is on screen).
    bool isRunning() const;

    // The main window's menu item at `path` (menu label, item label; mnemonic '&'
    // ignored), or none.
    VMenuItem* menuItem(std::initializer_list<Text> path) const;
    // The same in the menus of `window` (a window with menus of its own).
    VMenuItem* menuItem(QWidget* window, std::initializer_list<Text> path) const;
    // Chooses the item (it must be there and enabled) and lets the program act.
    bool choose(std::initializer_list<Text> path);
    bool choose(QWidget* window, std::initializer_list<Text> path);
    // The main window's toolbar button whose tip is `tip`, or none.
    CvPicButton* toolbarButton(const Text& tip) const;
    // What an operator reads in a control: a choice's entry, an edit line's, a text
    // box's or a label's text; and the entries a choice offers.
    static std::string shownIn(VWindow* control);
    static std::vector<std::string> offeredBy(VWindow* control);
    // The button of the window's own toolbar whose tip is `tip`, or none.
    CvPicButton* windowButton(QWidget* window, const Text& tip) const;
    // The visible top-level window whose caption is `caption`, or none.
    VWindow* window(const Text& caption) const;
    // Chooses the menu item and answers the window it opens (caption `caption`).
    VWindow* open(std::initializer_list<Text> path, const Text& caption);
    WindowProbe probe(QWidget* window) const { return WindowProbe(window); }
    // Presses the dialog's Ok button.
    bool clickOk(QWidget* dialog) const;

    // The station's panel beside the program (run mode 3), in the operator's hands.
    StationHands panel() const;
    // The stand as the test observes it, its clock and the library's folders.
    StandProbe& stand() const { return *stand_; }
    // Test tooling: with a stepped stand its time moves only by stepStand.
    void useSteppedStand(bool stepped) const;
    void stepStand(double seconds) const;
    // What the stand reads on the A/D channel now.
    float standReading(int channel) const;
    // Test tooling: the program's own polls (the inputs' readings, the panes) started
    // again, so that they run on the test clock standing at the time.
    void restartPolls() const;

    // The answers to every box and dialog; one unexpected fails the test.
    windowcheck::ScriptedModals& modals() { return *modals_; }
    // The simulated controller's calls since the session began (or the calls were
    // cleared), those starting with `prefix`.
    std::vector<std::string> calls(const std::string& prefix = {}) const;
    void clearCalls() const;

    // The station's hydraulics on and the channel's command cycling `amplitude` (in
    // its feedback's units) at `frequency` Hz around where it stands, as the operator
    // starts it at the station. Called again, the cycle goes on with the new amplitude.
    void startCycle(int channel, double amplitude, double frequency);

    // Lets the program handle what is queued.
    void settle() const;
    // Handles events until `done` answers true, waiting for the program's event thread
    // to bring what the station raised (at most a minute of the wall clock, a ceiling
    // for a loaded machine); the answer.
    bool awaitStation(const std::function<bool()>& done) const;
    // Every event the controller raised so far handed to the program: a marker queued
    // behind them comes through its event thread and dispatcher (they keep the queue's
    // order), however long a loaded machine takes (a minute at most, a failure
    // beyond). Without a listening event thread it only settles.
    void awaitEvents() const;

    // Checks the window as an operator's eye would (no control clipped, empty or off
    // screen) and writes its picture `<NN>-<step>-<name>.png` into CORVANTA_SCREENSHOTS
    // when that is set; `name` defaults to the window's caption.
    void picture(int step, QWidget* window, const std::string& name = {}) const;

    // File > Exit, answering the save question with `saveAnswer` (a MessageBoxResult).
    void exitThroughMenu(int saveAnswer);
    // File > Open of `file`, the save question (asked over a change) answered No; the
    // file name checked in the program.
    void openThroughMenu(const std::filesystem::path& file);

private:
    void writeProfile() const;
    void playFromLoop();

    int runMode_;
    std::filesystem::path folder_;
    std::unique_ptr<StandProbe> stand_;
    std::unique_ptr<windowcheck::ScriptedModals> modals_;
    const std::vector<Step>* steps_ = nullptr;
    std::size_t next_ = 0;
    int runs_ = 0;
    bool restartAsked_ = false;
    std::vector<std::string> restartArguments_;
    Step restartFirst_;
};
