#pragma once
// PidfSGTuneView: the tuning group of a PIDF mode commanded by the segment
// generator: the four gain rows of the PIDF group and "Auto Tune...", which runs the
// controller's auto tuner on the mode. A run counts as a running test application
// (events 19 and 20), greys the tuning window's close item, asks for the end levels,
// shows its progress until the tuner completes, the operator stops it or the
// channel's hydraulics, the emergency stop, the program interlock or a detector
// action end it, and offers the tuned gains. The whole run is modal, inside the
// button's handler.
//
// The run's handlers are connected before the start request, so a completion that
// arrives while the start dialog closes is kept and acts where the progress dialog
// would show. Every way out disconnects the five handlers, ends the test
// application once and gives the close item back.
//
// The controller's tuner hands the channel back as it found it (its loop brought back
// to the level it held) after its run or its stop. Where it could not (the hydraulics
// or the emergency stop took the pressure away, a detector action or another command
// took the channel), the operator is told where the actuator was left and why: with
// the results, or with the run's end.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

#include <QPointer>

#include <functional>
#include <vector>

class AutoTuneProgressView;
class ControllerCtrlChan;
class PIDF;
class VButton;

class PidfSGTuneView : public CtrlGroupBox
{
    CV_CLASS(PidfSGTuneView)
public:
    PidfSGTuneView();
    PidfSGTuneView(PIDF* mode, QWidget* parent, int width, int height);
    ~PidfSGTuneView() override;

    // Shows another PIDF mode in place (none only for a group made for none); not
    // while a run is on. The run-end handler stays for the window to set again.
    bool rebind(VObject* model) override;

    PIDF* mode() const { return mode_; }
    const std::vector<VWindow*>& controls() const { return controls_; }
    VButton* autoTuneButton() const { return button_; }
    // True from the press of "Auto Tune..." until its run has ended.
    bool isRunning() const { return inRun_; }
    // Called (later, from the event loop) after each run has ended.
    void setRunEndHandler(std::function<void()> handler) { runEnd_ = std::move(handler); }

    // The button's handler: one auto-tuning run; 1.
    int runAutoTune();

    // The run's handlers.
    int autoTuneCompleteCB(int eventId);
    int hydraulicsStateCB(int state);
    int eStopCB(int eventId);
    int progInterlockCB(int eventId);
    int actionFiredCB(int eventId);

private:
    ControllerCtrlChan* controller() const;
    // The run can be started: a PIDF mode of a controller channel with a manifold.
    bool canRun() const;
    void connectHandlers();
    void disconnectHandlers();
    void abort(const char16_t* logLine, long message);
    void finishRun();
    void showResults();
    // Where the tuner left the actuator and why, when it could not hand the channel
    // back as it found it; empty when it did.
    Text returnNote();

    ObjectRef<PIDF> mode_;
    std::vector<VWindow*> controls_;
    VButton* button_ = nullptr;
    QPointer<AutoTuneProgressView> progress_;
    int running_ = 0;
    int aborted_ = 0;
    bool started_ = false;
    bool completed_ = false;
    bool inRun_ = false;
    bool handlersConnected_ = false;
    QPointer<VWindow> runWindow_;
    std::function<void()> runEnd_;
};
