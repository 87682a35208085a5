/*
 * Shows the gain rows of a PIDF mode and carries an auto-tuning run from the start dialog through
 * the progress dialog to the results. The dialogs are modal, so the event callbacks arrive while
 * runAutoTune is still on the stack; they speak to it through started_, completed_ and aborted_
 * and by ending the progress dialog. inRun_ covers the run up to finishRun, running_ the part in
 * which the callbacks act. The view may be destroyed while a dialog is open, so runAutoTune holds
 * a QPointer to it, and the destructor then finishes the run.
 */
#include "editors/control/PidfSGTuneView.h"

#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "core/objects/HydSM.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "editors/control/AutoTuneInitView.h"
#include "editors/control/AutoTuneProgressView.h"
#include "editors/control/AutoTuneResultView.h"
#include "editors/control/TuneRows.h"
#include "platform/controller/krm.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/ViewsErrorManager.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VFont.h"
#include "signals/Signal.h"

#include <QTimer>

CV_REGISTER(PidfSGTuneView, CtrlGroupBox)

namespace {
constexpr int kEStopEvent = 1;
constexpr int kProgInterlockEvent = 5;
constexpr int kActionFiredEvent = 18;
constexpr int kTestStartedEvent = 19;
constexpr int kTestEndedEvent = 20;
constexpr int kAutoTuneCompleteEvent = 283;

void logLine(const char16_t* text)
{
    MlWriteMessageW(u"CV", 73, text);
}

// A level of the feedback (storage units) as the operator reads it: in the signal's
// display unit, with the unit.
Text shownLevel(Signal* feedback, float level)
{
    Range range;
    Number number;
    if (feedback)
        range.setDimension(feedback->fullScaleRange.getDimension());
    // The range matters here for its dimension; its limits lie far beyond a real level so that
    // they play no part.
    range.setLimits(-1.0e30f, 1.0e30f);
    number.setup(0.0f, range);
    if (feedback)
        number.setUnit(feedback->unitList.getSelectedName());
    // Five significant digits: a display value of 12.34567 is shown as 12.346, followed by the
    // unit if there is one.
    Text shown = Text::format(Text(u"%.5g"), number.toDisplay(level));
    if (const Text unit = number.getUnit(); !unit.isEmpty())
        shown += Text(u" ") + unit;
    return shown;
}

// The gain rows at a pitch of 0.189 of the group's height.
TuneRows::RowFrames rowFrames(int row)
{
    // Row 3 gives y = 0.567, so its lowest frame ends at 0.184 + 0.567 + 0.063 = 0.814, clear of
    // the button at 0.865.
    const double y = 0.189 * row;
    return {{0.05, 0.084 + y, TuneRows::kButtonWidth, 0.09},
            {TuneRows::kLineX, 0.076 + y, 0.34, 0.10},
            {0.05, 0.184 + y, 0.90, 0.063}};
}
} // namespace

PidfSGTuneView::PidfSGTuneView() = default;

PidfSGTuneView::PidfSGTuneView(PIDF* mode, QWidget* parent, int width, int height)
    : CtrlGroupBox(7432, VFrame::fromSize(width, height), parent), mode_(mode)
{
    if (mode_)
        for (int g = PIDF::GainP; g <= PIDF::GainF; ++g)
            TuneRows::addGainRow(this, mode_->gainParm(g), rowFrames(g), controls_);
    button_ = new VButton(Text::resource(7470), VFrame::fractions(0.50, 0.865, 0.45, 0.10), this);
    button_->setHandler([this] { runAutoTune(); });
    // A run mode of 0 is taken as not read yet, so it is read before it is compared with TotalSim.
    if (KRMObject::programRunMode == 0)
        KRMObject::readProgramRunMode();
    // Total simulation has no tuner; a mode that cannot be tuned offers no run.
    button_->enable(KRMObject::programRunMode != KRMObject::TotalSim && canRun() ? 1 : 0);
}

bool PidfSGTuneView::rebind(VObject* model)
{
    auto* mode = cvCast<PIDF>(model);
    // A model that is given must be a PIDF; a null one is accepted just by a group that has no
    // mode.
    if (model ? !mode : mode_ != nullptr)
        return false;
    // The last test refuses a change between a mode and none: the rows are made in the
    // constructor, and only for a mode, so a group made without one has no rows to rebind.
    if (inRun_ || running_ || handlersConnected_ || (!mode_ != !mode))
        return false;
    if (mode) {
        // One index runs through controls_ over the calls, so the gains must come in the order in
        // which the constructor added them.
        size_t at = 0;
        for (int g = PIDF::GainP; g <= PIDF::GainF; ++g)
            TuneRows::rebindGainRow(controls_, at, mode->gainParm(g));
    }
    mode_ = mode;
    // The new mode may sit on another channel, so whether it can be tuned is worked out again.
    button_->enable(KRMObject::programRunMode != KRMObject::TotalSim && canRun() ? 1 : 0);
    return true;
}

PidfSGTuneView::~PidfSGTuneView()
{
    // The button is a child widget and outlives this body; without its handler it cannot call into
    // a view that is being destroyed.
    if (button_)
        button_->setHandler({});
    // Gone in the middle of a run (its window was destroyed): the run ends here.
    if (running_ || handlersConnected_)
        finishRun();
}

ControllerCtrlChan* PidfSGTuneView::controller() const
{
    return mode_ ? cvCast<ControllerCtrlChan>(mode_->channel) : nullptr;
}

bool PidfSGTuneView::canRun() const
{
    // connectHandlers uses the hydraulics, and runAutoTune the dispatch, without testing them
    // again, so a run must not start unless this holds.
    ControllerCtrlChan* channel = controller();
    return channel && channel->hydraulics && mode_->getOwner() && mode_->getOwner()->dispatch;
}

int PidfSGTuneView::runAutoTune()
{
    // The modal dialogs of a run process events, so the button's handler could be entered again;
    // inRun_ turns the second call away.
    if (inRun_ || !canRun())
        return 1;
    // One driver at a time: a test application (a level or cycle of the station panel)
    // drives the channels; the tuner would take the valve from under it, and the
    // command would look running after the tune while the stand held elsewhere.
    if (mode_->getOwner()->testsRunning) {
        Modal::messageBox(window(),
                          Text(u"Auto tuning cannot start while test applications are running: stop them (Stop on "
                               u"the station panel's Commands page), then start auto tuning again."),
                          Text::resource(7471), MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
        return 1;
    }
    QPointer<PidfSGTuneView> self(this);
    // Set before the started event goes out: finishRun sends the ended event only while inRun_ is
    // set, which keeps the two paired.
    inRun_ = true;
    // The dialogs take the group's font.
    const VFont viewFont = VFont::fromQFont(this->font());
    const VFont* font = &viewFont;
    runWindow_ = dynamic_cast<VWindow*>(window());
    if (runWindow_)
        runWindow_->enableCloseItem(false);
    mode_->getOwner()->dispatch->injectEvent(kTestStartedEvent);

    QPointer<AutoTuneInitView> start = new AutoTuneInitView(font, mode_, runWindow_, 0, 20);
    start->setHelpId(419);
    // With no tuning mode chosen the operator gets a notice, but the run goes on to the start
    // dialog.
    if (controller()->autoTuneMode == mode_->getNoneObject())
        Modal::messageBox(runWindow_, Text::resource(7495), Text::resource(7471),
                          MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation |
                              MessageBoxFlags::SetForeground);
    if (!self)
        return 1;
    // The flags still hold the values of the last run, so they are reset before the handlers are
    // connected and can change them.
    running_ = 1;
    aborted_ = 0;
    started_ = false;
    completed_ = false;
    // Until this handler has run, the callbacks ignore their events, so a trip while the start
    // dialog is still being filled in aborts nothing.
    start->setStartedHandler([this] { started_ = true; });
    connectHandlers();
    const int startResult = start ? start->viewDialog() : VerifyModalDialog::ResultCancel;
    delete start.data();
    if (!self)
        return 1;
    if (startResult == VerifyModalDialog::ResultOk && started_) {
        int progressResult = VerifyModalDialog::ResultCancel;
        // An abort may come between the start and this point. The progress dialog is then left
        // out, and aborted_ keeps the results away too.
        if (!aborted_) {
            progress_ = new AutoTuneProgressView(font, mode_, runWindow_, 0, 20);
            progress_->setHelpId(420);
            // The zero timer fires once the dialog's own event loop runs, and not at all if the
            // dialog is destroyed first, since progress_ is its context object.
            if (completed_) {
                // The completion came while the start dialog closed: the progress
                // dialog shows only for a moment.
                QTimer::singleShot(0, progress_, [p = progress_] {
                    if (p)
                        p->destructorEndModal();
                });
            }
            progressResult = progress_->viewDialog();
            delete progress_.data();
            if (!self)
                return 1;
        }
        // Cleared before the results show, so hydraulics going off while the operator reads them
        // does not abort a run that is already complete.
        running_ = 0;
        // Completion and abort both close the progress dialog through destructorEndModal, so the
        // flags, not the result alone, tell them apart.
        if (progressResult != VerifyModalDialog::ResultOk && completed_ && !aborted_)
            showResults();
    }
    if (!self)
        return 1;
    finishRun();
    return 1;
}

void PidfSGTuneView::showResults()
{
    QPointer<PidfSGTuneView> self(this);
    PIDF::AutoTuneResult record;
    const VFont resultFont = VFont::fromQFont(font());
    MStatus status;
    mode_->getAutoTuneResults(&record, &status);
    // The tuner hands the channel back before it reports; where it could not, the
    // operator is told where it left the actuator and why, before anything else.
    const Text note = returnNote();
    // A failed read of the results takes the note into its own message, so the operator gets one
    // box instead of two.
    if (!status.isOk()) {
        if (!note.isEmpty())
            status << u"\n\n" << note;
        ViewsErrorManager::displayWinModal(this, status);
        return;
    }
    if (!note.isEmpty()) {
        Modal::messageBox(runWindow_, note, Text::resource(7471),
                          MessageBoxFlags::Ok | MessageBoxFlags::IconExclamation);
        // The message box processes events, so both the view and its mode are tested again before
        // they are used.
        if (!self || !mode_)
            return;
    }
    QPointer<AutoTuneResultView> result =
        new AutoTuneResultView(&resultFont, mode_, runWindow_, record, 0, 20);
    result->setHelpId(421);
    result->viewDialog();
    delete result.data();
}

Text PidfSGTuneView::returnNote()
{
    PIDF::AutoTuneReturn handBack;
    MStatus status;
    // A failed query also gives a note, with its reason, so a note that is not empty can mean that
    // the actuator's position is unknown.
    if (!mode_->getAutoTuneReturn(&handBack, &status))
        return Text(u"The controller did not say where auto tuning left the actuator: ") +
               status.displayText();
    if (handBack.handedBack())
        return Text();
    Text why;
    switch (handBack.how) {
    case PIDF::AutoTuneReturn::HydraulicsOff:
        why = Text(
            u"the hydraulics went off. It holds there: when they come on again the channel holds where it "
            u"stands.");
        break;
    case PIDF::AutoTuneReturn::Taken:
        why = Text(u"a detector action or another command took the channel.");
        break;
    case PIDF::AutoTuneReturn::NoLoop:
        why = Text(u"no control loop holds the channel.");
        break;
    default:
        why = Text(u"it did not come back in the time allowed.");
        break;
    }
    // Both levels go through shownLevel and so share one unit: left at 12.5 and rested at 10 read
    // "left the actuator at 12.5 mm; it stood at 10 mm" for a feedback shown in mm.
    return Text(u"Auto tuning left the actuator at ") + shownLevel(mode_->feedback, handBack.left) +
           Text(u"; it stood at ") + shownLevel(mode_->feedback, handBack.rested) +
           Text(u" before the run. It was not returned there: ") + why;
}

// Ends a run from runAutoTune or from the destructor. The callbacks are disconnected before the
// ended event is sent, and clearing inRun_ afterwards keeps a second call from sending it again.
void PidfSGTuneView::finishRun()
{
    running_ = 0;
    disconnectHandlers();
    if (inRun_ && mode_ && mode_->getOwner() && mode_->getOwner()->dispatch)
        mode_->getOwner()->dispatch->injectEvent(kTestEndedEvent);
    inRun_ = false;
    if (runWindow_)
        runWindow_->enableCloseItem(true);
    runWindow_ = nullptr;
    // The timer holds a copy of the handler and has no context object, so the handler is still
    // called when the view is gone by then. It comes from the event loop, not from inside this
    // method.
    if (runEnd_)
        QTimer::singleShot(0, [handler = runEnd_] { handler(); });
}

void PidfSGTuneView::connectHandlers()
{
    // The flag keeps a second call from registering the callbacks twice, and disconnectHandlers
    // from removing what was not connected.
    if (handlersConnected_)
        return;
    handlersConnected_ = true;
    controller()->hydraulics->conStateChangeCB(
        HydSM::StateChangeCB(this, &PidfSGTuneView::hydraulicsStateCB));
    using EventCB = SystemDispatch::EventCB;
    mode_->connectSystemEvent(kProgInterlockEvent, EventCB(this, &PidfSGTuneView::progInterlockCB));
    mode_->connectSystemEvent(kActionFiredEvent, EventCB(this, &PidfSGTuneView::actionFiredCB));
    mode_->connectSystemEvent(kAutoTuneCompleteEvent, EventCB(this, &PidfSGTuneView::autoTuneCompleteCB));
    mode_->connectSystemEvent(kEStopEvent, EventCB(this, &PidfSGTuneView::eStopCB));
}

void PidfSGTuneView::disconnectHandlers()
{
    if (!handlersConnected_)
        return;
    handlersConnected_ = false;
    using EventCB = SystemDispatch::EventCB;
    // Each pair of event and method must match one in connectHandlers; an event added there has to
    // be added here.
    mode_->disconnectSystemEvent(kAutoTuneCompleteEvent, EventCB(this, &PidfSGTuneView::autoTuneCompleteCB));
    mode_->disconnectSystemEvent(kEStopEvent, EventCB(this, &PidfSGTuneView::eStopCB));
    mode_->disconnectSystemEvent(kProgInterlockEvent, EventCB(this, &PidfSGTuneView::progInterlockCB));
    mode_->disconnectSystemEvent(kActionFiredEvent, EventCB(this, &PidfSGTuneView::actionFiredCB));
    if (ControllerCtrlChan* channel = controller(); channel && channel->hydraulics)
        channel->hydraulics->disconStateChangeCB(
            HydSM::StateChangeCB(this, &PidfSGTuneView::hydraulicsStateCB));
}

int PidfSGTuneView::autoTuneCompleteCB(int)
{
    logLine(u"Auto Tuning Complete Message Received");
    // A completion counts only after this run's start. If it comes before the progress dialog
    // exists, progress_ is null and runAutoTune finds completed_ set instead.
    if (!running_ || !started_)
        return 1;
    completed_ = true;
    if (progress_)
        progress_->destructorEndModal();
    return 1;
}

// Stops the tuner after a trip and tells the operator. A message of 0 means that the event has no
// text of its own, so nothing is shown if the tuner stopped and handed the channel back.
void PidfSGTuneView::abort(const char16_t* line, long message)
{
    logLine(line);
    MStatus stopped;
    // If the stop fails, aborted_ stays 0, so the next trip comes through here again and repeats
    // the stop request.
    const bool tunerStopped = mode_->stopAutoTune(&stopped) != 0;
    // The run ends with its tuner; a tuner the controller did not stop goes on, its
    // progress still showing with the Stop button, and the operator is told.
    if (tunerStopped) {
        // Set before any message is shown: the messages process events, and a second trip arriving
        // meanwhile is then ignored by the callbacks.
        aborted_ = 1;
        if (progress_)
            progress_->destructorEndModal();
    }
    QPointer<PidfSGTuneView> self(this);
    // A stopped tuner hands the channel back; where it cannot (the hydraulics went
    // off), the operator is told where it left the actuator, an emergency stop too.
    const Text note = tunerStopped ? returnNote() : Text();
    if (message || !note.isEmpty()) {
        // The blank line separates the note from a message before it; with a message of 0 there is
        // none, and the note follows directly.
        MStatus told = message ? MStatus(message) : MStatus(1);
        if (!note.isEmpty())
            told << (message ? u"\n\n" : u"") << note;
        ViewsErrorManager::displayWinModal(this, told);
    }
    if (!tunerStopped && self)
        ViewsErrorManager::displayWinModal(this, stopped);
}

int PidfSGTuneView::hydraulicsStateCB(int state)
{
    // The test is for leaving StateHigh, not for reaching off, so any other state aborts the run.
    if (running_ && started_ && !aborted_ && state != HydSM::StateHigh)
        abort(u"Auto Tuning - Hydraulics Off", 1263);
    return 1;
}

int PidfSGTuneView::eStopCB(int)
{
    if (running_ && started_ && !aborted_)
        abort(u"Auto Tuning - EStop Tripped", 0);
    return 1;
}

int PidfSGTuneView::progInterlockCB(int)
{
    // When several trips come together, the first one that stops the tuner sets aborted_, and the
    // later ones return without a log line.
    if (running_ && started_ && !aborted_)
        abort(u"Auto Tuning - ProgInterlock Tripped", 1267);
    return 1;
}

int PidfSGTuneView::actionFiredCB(int)
{
    if (running_ && started_ && !aborted_)
        abort(u"Auto Tuning - Action Fired", 1266);
    return 1;
}
