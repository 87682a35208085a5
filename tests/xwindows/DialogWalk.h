#pragma once
// DialogWalk: the operator's hands on the program's modal dialogs and the boxes they
// raise, on a real X server with a window manager, with the station's panel beside the
// program (run mode 3). A walk is a queue of acts, played from the program's event loop
// whatever modal loops are running: an act starts once (it may open a modal window,
// which runs its loop inside the start) and is done when its condition holds; one not
// done within a ceiling a loaded machine meets fails the walk. Every press goes through
// the X server (XTEST); a window's close is asked as the window manager's title bar asks.
//
// checkPanel() queues the panel's test: its Emergency Stop clicked where it stands on
// the screen (it must be the window there) latches the stop and takes the hydraulics
// off; Reset Interlocks releases it; another page of the panel comes up; Hydraulics On
// brings the hydraulics back. A drawn walk opens the program's modal dialogs (its menus
// and the Auto Tuning dialog) and answers the dialog or box on top in a drawn way (Escape,
// Return, one of its buttons, the title bar's close), with the panel's test after every
// step; its seed is printed, with the trace of its steps when it fails.

#include "tests/workflow/OperatorSession.h"
#include "tests/xwindows/XHands.h"

#include <QObject>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <sstream>
#include <string>

class QWidget;
class StationControls;
class StationPanel;

class DialogWalk : public QObject
{
public:
    explicit DialogWalk(OperatorSession& session);

    struct Act
    {
        std::string what;
        std::function<void()> start;
        // Null: done once started.
        std::function<bool()> done;
        // The start runs a modal loop, inside which the walk goes on; any other start is
        // over before the walk takes its next beat.
        bool opensModal = false;
    };
    void then(Act act) { queue_.push_back(std::move(act)); }

    // Acts of the operator's hands.
    void chooseMenu(std::initializer_list<Text> path, const std::string& what);
    void openAutoTuning();
    // Types the Auto Tuning dialog's two end levels (in the feedback's unit shown).
    void typeEndLevels(const std::string& level1, const std::string& level2);
    // Clicks the button of the modal window on top whose text holds `text`.
    void clickButton(const std::string& text);
    // The window on top given the focus by a click on its title bar, then the key.
    void pressKey(const char* key);
    void closeByTitleBar();
    // Waits for a modal window on top whose text or title holds `text`.
    void expectOnTop(const std::string& text);
    // Waits until no modal window is open.
    void expectNoModal();
    // The Save dialog on top given the path of a file, as typed into its name.
    void chooseFile(const std::string& path);
    // The panel's Emergency Stop pressed and left latched.
    void latchEmergencyStop();
    void checkPanel();

    // Plays the queue; then, with `drawnSteps`, that many drawn steps with the panel's
    // test after each. Every modal window is closed at the end. The trace of the acts.
    std::string play(uint32_t seed = 0, int drawnSteps = 0);
    bool failed() const { return failed_; }

private:
    void tick();
    void drawStep();
    void fail(const std::string& why);
    // A picture of the screen when CORVANTA_SCREENSHOTS names a folder.
    void picture(const char* what);
    QWidget* top() const;
    // Where the widget's centre stands on the screen.
    static void centreOf(const QWidget& widget, int& x, int& y);
    void clickWidget(QWidget& widget);
    bool standsStill(QWidget& window, QPoint at);
    static QPoint buttonCentre(QWidget& window, const std::string& text);
    static QPoint titleBarOf(QWidget& window);

    OperatorSession& session_;
    StationPanel* panel_ = nullptr;
    StationControls* station_ = nullptr;
    XHands x_;
    std::deque<Act> queue_;
    bool started_ = false;
    bool starting_ = false;
    std::chrono::steady_clock::time_point since_;
    std::mt19937 rng_;
    int drawnLeft_ = 0;
    int stepNo_ = 0;
    bool closing_ = false;
    bool failed_ = false;
    bool finished_ = false;
    int pageWanted_ = -1;
    int pictures_ = 0;
    QRect aimedAt_;
    int stillBeats_ = 0;
    int coveredBeats_ = 0;
    std::ostringstream trace_;
};
