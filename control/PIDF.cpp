/*
 * Runs a control loop in the controller: its gains, its command source and signals, and the
 * automatic tuning of its gains. Picking a signal can lead to defineMode, which sends the whole
 * loop first and takes over the signals once the controller has accepted it; after a refusal the
 * loop held before is put back. While a loop is defined, the mode follows its signals through
 * callbacks and drops the loop when one of them goes away. Gains travel as a set of four and are
 * stored after a successful send. Reading a record sends the definition again and makes the signal
 * links anew.
 */
#include "control/PIDF.h"

#include "control/ControlChannel.h"
#include "control/ControlViewFactory.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/HydSM.h"
#include "core/objects/ManifoldControlChannel.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/CalculatedInput.h"
#include "signals/InputSignal.h"

#include <bit>

CV_REGISTER(PIDF, ErrorCtrlMode)

namespace {
// The row order is P, I, D, F. The send methods, the callback table and the report strings index
// the gains by the same order.
constexpr ModeGains::Default kGainDefaults[4] = {
    {7050, 1.0f, 0.1f, 10.0f}, {7051, 0.0f, 0.0f, 1.0f}, {7052, 0.0f, 0.0f, 0.1f}, {7053, 0.0f, 0.0f, 1.0f}};
// Controller codes of the command sources (Pod and External swapped).
constexpr int16_t kControllerSource[4] = {0, 1, 3, 2};
} // namespace

PIDF::PIDF()
{
    // No mode type is sent and no gain callback is mapped here; getFrom does both once the record
    // has been read.
    initDefaults();
}

PIDF::PIDF(System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : ErrorCtrlMode(0, owner, ch, number, name, lbl)
{
    init();
    // Only this constructor asks the channel to watch the mode; the one with the extra int leaves
    // that out.
    if (channel)
        channel->watchMode(this);
}

PIDF::PIDF(int, System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : ErrorCtrlMode(0, owner, ch, number, name, lbl)
{
    init();
}

PIDF::~PIDF()
{
    setDeletingFlag();
    // The gains lose their callbacks before the loop is dropped, so nothing that happens during
    // the removal can send a gain for a mode being destroyed.
    gainSet_.release();
    // A defined loop is removed from the controller.
    dropLoop(false);
    commandSourceIndex = SourceNone;
    commandAbbreviation = commandSourceAbbreviation(SourceNone);
    // Cleared after the loop is dropped, because unfollowing the signals reaches them through
    // these two members.
    feedback = nullptr;
    externalSource = nullptr;
}

void PIDF::initDefaults()
{
    concrete_ = 1;
    typeCode = ModePIDF;
    typeName = Text::resource(7021);
    signalsFollowed_ = 0;
    gainSet_.noteStartingSubRanges(kGainDefaults);
}

std::vector<int> PIDF::offeredSources() const
{
    return {SourceNone, SourceSegmentGenerator, SourcePod, SourceExternal};
}

void PIDF::init()
{
    initDefaults();
    sendModeType();
    // The default values are set before the callbacks are mapped, so setting up a new mode does
    // not try to send each gain.
    gainSet_.init(kGainDefaults);
    buildCommandSourceList();
    connectGainCallbacks();
}

void PIDF::connectGainCallbacks()
{
    using Member = int (PIDF::*)(float, MStatus*);
    // The position in this table decides which gain runs which callback, so it must match the row
    // order of kGainDefaults.
    static constexpr Member members[4] = {&PIDF::setPGainCB, &PIDF::setIGainCB, &PIDF::setDGainCB, &PIDF::setFGainCB};
    gainSet_.connect(this, members);
}

// ---- Gains ----

int PIDF::sendGains(float p, float i, float d, float f, MStatus* status)
{
    // Single edits, the stored set and tuned gains all end here, because the controller call takes
    // the four gains together.
    return sendWhileDefined(1281, status, [&] { SgcSetPidfGains(sgcHandle(), modeNumber, p, i, d, f, statusWord()); });
}

int PIDF::sendStoredGains(MStatus* status)
{
    return sendGains(gainSet_.stored(0), gainSet_.stored(1), gainSet_.stored(2), gainSet_.stored(3), status);
}

int PIDF::setGainCB(int which, float value, MStatus* status)
{
    // The new value is tried in a copy of the stored set. With 1, 0, 0, 0 stored, setting the
    // second gain to 0.2 sends 1, 0.2, 0, 0; when that is refused, the stored 0 stays and the
    // result is 0.
    return gainSet_.set(which, value,
                        [&](const float* next) { return sendGains(next[0], next[1], next[2], next[3], status); });
}

int PIDF::setPGainCB(float value, MStatus* status)
{
    return setGainCB(GainP, value, status);
}

int PIDF::setIGainCB(float value, MStatus* status)
{
    return setGainCB(GainI, value, status);
}

int PIDF::setDGainCB(float value, MStatus* status)
{
    return setGainCB(GainD, value, status);
}

int PIDF::setFGainCB(float value, MStatus* status)
{
    return setGainCB(GainF, value, status);
}

int PIDF::readGains()
{
    if (programRunMode != RealController)
        return 0;
    clearStatus();
    float read[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SgcGetPidfGains(sgcHandle(), modeNumber, &read[0], &read[1], &read[2], &read[3], statusWord());
    // Checked before readBack, so a failed read leaves the shown and stored gains alone instead of
    // filling them with zeros.
    if (getStatus() != 0)
        return 0;
    gainSet_.readBack(read);
    // readBack unmapped the callbacks; without this, later edits would no longer reach the
    // controller.
    connectGainCallbacks();
    return 1;
}

// ---- Loop definition ----

int PIDF::sendLoop(Signal* feedbackSignal, Signal* external, bool* accepted)
{
    // accepted tells whether the controller took part of the new definition, even when the whole
    // call fails. If SgcDefineMode succeeds and the command source record is then refused, the
    // result is 0 while accepted stays true, so defineMode can tell putLoopBack that there is
    // something to undo.
    if (accepted)
        *accepted = false;
    const short handle = sgcHandle();
    const short channelNo = channelNumber();
    const int16_t fbChannel = feedbackSignal ? feedbackSignal->channel : 0;
    int16_t command = 0;
    // Turns the source into the command channel number: 0 for the segment generator, the number
    // MciGetChanNum gives for the pod, and the signal's own channel for an external source, or 0
    // without a signal. Anything else ends with status 1080 before a record is sent.
    switch (commandSourceIndex) {
    case SourceSegmentGenerator:
        command = 0;
        break;
    case SourcePod:
        command = MciGetChanNum(1, channelNo);
        break;
    case SourceExternal:
        command = external ? external->channel : 0;
        break;
    default:
        setStatus(1080);
        return 0;
    }
    if (programRunMode == RealController) {
        SgcDefineMode(handle, modeNumber, 0, command, fbChannel, 0, statusWord());
        if (accepted)
            *accepted = getStatus() == 0;
    }
    // This record is sent from ControllerDefSim upward, while the mode definition above goes to a
    // real controller alone. It is skipped when that definition was refused.
    if (programRunMode >= ControllerDefSim && isStatusOk()) {
        CdSetCtrlModeCmdSrc(channelNo, modeNumber, kControllerSource[commandSourceIndex], statusWord());
        if (accepted && ControllerRefusal::took(*this))
            *accepted = true;
    }
    return getStatus() == 0 ? 1 : 0;
}

int PIDF::defineMode(Signal* feedbackSignal, Signal* external, MStatus* status)
{
    clearStatus();
    // Without a command source there can be no loop, so defining means removing the one held, and
    // that counts as success.
    if (commandSourceIndex == SourceNone) {
        if (!undefineMode(status))
            return 0;
        commandAbbreviation = commandSourceAbbreviation(SourceNone);
        return 1;
    }
    if (!feedbackSignal)
        return MStatus::refuse(1106, status);
    // Collects the dependencies of the new loop without touching the held ones; they replace the
    // mode's own list only after the controller has accepted everything. An external signal counts
    // only while the command source is external.
    GenList chosen;
    addDependency(chosen, feedbackSignal);
    if (commandSourceIndex == SourceExternal)
        addDependency(chosen, external);
    // Every record of the loop is the controller's before the mode takes the signals;
    // a refused one puts back the loop the mode holds (or none) and refuses the pick.
    bool taken = false;
    // taken is filled even on a refusal, and both failure branches below pass it on to
    // putLoopBack.
    int16_t refused = sendLoopRecords(feedbackSignal, external, chosen, &taken);
    MStatus thresholdFailure;
    // firstThresholds fails only while the controller holds no thresholds for this mode. That
    // failure keeps its own status instead of the general 1105.
    if (!refused && !firstThresholds(feedbackSignal, &thresholdFailure)) {
        putLoopBack(taken);
        MStatus::handleIt(thresholdFailure, status);
        return 0;
    }
    if (!refused)
        refused = sendFeedbackRecords(feedbackSignal, external);
    // The valid record goes last, so the mode is marked valid only after its definition,
    // dependencies and feedback records were accepted.
    if (!refused && !sendValid(1))
        refused = getStatus();
    if (refused) {
        putLoopBack(taken);
        return ControllerRefusal::refuse(1105, refused, status);
    }
    // The old signals are unfollowed before the members change. In the other order the new signals
    // would be unfollowed and the old ones would keep callbacks into this mode.
    disconnectFeedbackCallbacks();
    feedback = feedbackSignal;
    externalSource = external;
    takeDependencies(chosen);
    connectFeedbackCallbacks();
    KRMValidObject::setDefined(1);
    MStatus gainFailure;
    // Sent after the mode is marked defined, because sendGains works through sendWhileDefined. A
    // refusal here does not undo the loop, and the call still returns 1.
    if (!sendStoredGains(&gainFailure)) {
        // The loop is defined but the controller kept other gains: the operator is
        // told, and the gains it holds are shown.
        gainFailure.display();
        readGains();
    }
    if (status)
        status->clear();
    return 1;
}

int PIDF::undefineMode(MStatus* status)
{
    return undefineLoop(status);
}

// Returns the controller's status, so 0 means accepted, unlike the methods here that return 1 for
// success. The dependencies are sent only after the loop itself was accepted.
int16_t PIDF::sendLoopRecords(Signal* feedbackSignal, Signal* external, const GenList& chosen, bool* taken)
{
    clearStatus();
    if (!sendLoop(feedbackSignal, external, taken))
        return getStatus();
    return sendDependencies(chosen);
}

int16_t PIDF::sendFeedbackRecords(Signal* feedbackSignal, Signal* external)
{
    clearStatus();
    if (programRunMode < ControllerDefSim || !feedbackSignal)
        return 0;
    const short channelNo = channelNumber();
    // These records name a signal by its index, while sendLoop passes its channel. The external
    // source's record follows only when the feedback's was accepted.
    CdSetCtrlModeFdbk(channelNo, modeNumber, feedbackSignal->index, statusWord());
    if (ControllerRefusal::took(*this) && commandSourceIndex == SourceExternal && external)
        CdSetCtrlModeExtCmdSrc(channelNo, modeNumber, external->index, statusWord());
    return getStatus();
}

int16_t PIDF::sendHeldLoop()
{
    if (commandSourceIndex == SourceNone)
        return 0;
    // Sends from the members and not from a new pick, so it can restore or repeat the loop the
    // mode holds. Nothing is at stake to undo, hence no taken flag.
    if (const int16_t refused = sendLoopRecords(feedback, externalSource, dependencies, nullptr))
        return refused;
    return sendFeedbackRecords(feedback, externalSource);
}

void PIDF::clearSecondRecord()
{
    // Index 0 in the external source's record stands for no signal.
    CdSetCtrlModeExtCmdSrc(channelNumber(), modeNumber, 0, statusWord());
}

void PIDF::resendHeldGains()
{
    MStatus ignored;
    // A refusal is dropped here; the stored gains stay as they are.
    sendStoredGains(&ignored);
}

void PIDF::loopDropped()
{
    // Without a loop, later changes of the signals must not reach the mode.
    disconnectFeedbackCallbacks();
}

int PIDF::sendDependentChannels(Signal* feedbackSignal, Signal* external)
{
    GenList chosen;
    addDependency(chosen, feedbackSignal);
    if (commandSourceIndex == SourceExternal)
        addDependency(chosen, external);
    // On a refusal the old dependency list stays, so the mode goes on listing what was last
    // accepted.
    if (sendDependencies(chosen) != 0)
        return 0;
    takeDependencies(chosen);
    return 1;
}

// ---- Choices ----

int PIDF::setCommandSource(ListItem& choice, MStatus* status)
{
    return pickLoopCommandSource(choice, status);
}

int PIDF::setFeedback(ListItem& choice, MStatus* status)
{
    // Checked before anything changes, so a refusal with 1286 leaves the feedback and the loop as
    // they were.
    if (!checkNotCurrentUnderHydraulics(1286, status))
        return 0;
    auto* chosen = dynamic_cast<Signal*>(choice.getObject());
    Signal* undefined = undefinedInput();
    if (chosen != feedback) {
        if (!chosen || chosen == undefined) {
            // The loop is removed first; if that is refused, the old feedback stays. Afterwards
            // the external source list is built again and locked, since an external source needs a
            // feedback to go with it.
            if (!undefineMode(status))
                return 0;
            feedback = chosen;
            feedbackDimension.clear();
            if (!externalSourceChoice.isLocked()) {
                buildExternalSourceList();
                externalSourceChoice.lock(1);
            }
        } else if (commandSourceIndex == SourceExternal) {
            // An external signal picked for the old feedback is withdrawn first, by choosing the
            // first entry of its list. If that fails with a status, the new feedback is not taken.
            if (externalSource && externalSource != undefined) {
                MStatus refused;
                if (!externalSourceChoice.setSelectedIndex(0, &refused) && !refused.isOk()) {
                    MStatus::handleIt(refused, status);
                    return 0;
                }
            }
            // With an external source the loop needs two signals, so the feedback is only
            // remembered here. setExternalSource defines the loop with it when the second signal
            // is picked.
            feedback = chosen;
            feedbackDimension = chosen->dimensionName;
            buildExternalSourceList();
        } else if (commandSourceIndex == SourceNone) {
            // No loop without a command source: the pick is not taken.
            return MStatus::refuse(1106, status);
        } else {
            if (!defineMode(chosen, externalSource, status))
                return 0;
            feedbackDimension = feedback->dimensionName;
        }
    }
    // Reached for an unchanged pick as well, so the feedback change is announced even when the
    // same signal is chosen again.
    fireFeedbackChange();
    if (status)
        status->clear();
    return 1;
}

int PIDF::setExternalSource(ListItem& choice, MStatus* status)
{
    if (!checkNotCurrentUnderHydraulics(1286, status))
        return 0;
    auto* chosen = dynamic_cast<Signal*>(choice.getObject());
    if (chosen != externalSource) {
        if (!chosen || chosen == undefinedInput()) {
            if (!undefineMode(status))
                return 0;
            // Set here because undefining does not store the pick. In the other branch defineMode
            // stores the signal itself, and refuses with 1106 when no feedback has been picked.
            externalSource = chosen;
        } else if (!defineMode(feedback, chosen, status)) {
            return 0;
        }
    }
    if (status)
        status->clear();
    return 1;
}

// ---- Followed signals ----

void PIDF::followSignal(Signal* signal, bool isFeedback, bool connect)
{
    // The undefined input serves as a placeholder for no signal and is not followed.
    if (!signal || signal == undefinedInput())
        return;
    auto setup = isFeedback ? &PIDF::feedbackChangedCB : &PIDF::externalSourceChangedCB;
    auto* calculated = dynamic_cast<CalculatedInput*>(signal);
    // The two branches mirror each other: a link added in one needs its counterpart in the other,
    // or the signal would keep a callback into a mode that no longer follows it. The full-scale
    // callback is for the feedback alone, as the error range is derived from it.
    if (connect) {
        signal->addUser(this);
        addUse(signal);
        signal->conSetupChangeCB(this, setup);
        if (isFeedback)
            signal->fullScaleRange.conSetupChangeCB(this, &PIDF::feedbackRangeChangedCB);
        if (calculated)
            calculated->conEquationChangeCB(CalculatedInput::EquationChangeCB(this, &PIDF::equationChangedCB));
    } else {
        signal->removeUser(this);
        removeUse(signal);
        signal->disconSetupChangeCB(this, setup);
        if (isFeedback)
            signal->fullScaleRange.disconSetupChangeCB(this, &PIDF::feedbackRangeChangedCB);
        if (calculated)
            calculated->disconEquationChangeCB(CalculatedInput::EquationChangeCB(this, &PIDF::equationChangedCB));
    }
}

void PIDF::connectFeedbackCallbacks()
{
    followSignal(feedback, true, true);
    followSignal(externalSource, false, true);
    signalsFollowed_ = 1;
}

void PIDF::releaseLinks()
{
    if (linksReleased())
        return;
    // Unfollows the signals before the base class releases its own links.
    disconnectFeedbackCallbacks();
    ErrorCtrlMode::releaseLinks();
}

void PIDF::disconnectFeedbackCallbacks()
{
    // The flag lets several paths call this, such as redefining, dropping the loop and releasing
    // the links, without removing a user or a callback twice.
    if (!signalsFollowed_)
        return;
    followSignal(feedback, true, false);
    followSignal(externalSource, false, false);
    signalsFollowed_ = 0;
}

int PIDF::followedSignalGone(Parameter& changed, Signal* followed, OneOfList& choice, ObjectRef<Signal>& stored)
{
    // A change that does not come from an input signal gives 0 and is otherwise ignored.
    if (!dynamic_cast<InputSignal*>(&changed))
        return 0;
    // Only a followed signal that is being deleted or is no longer defined ends the loop; other
    // setup changes leave it running.
    if (&changed == followed && (changed.isDeleting() || !followed->isDefined())) {
        dropLoop(true);
        MStatus ignored;
        // The first entry can be chosen only when the list exists and is not empty; otherwise
        // clearing the reference is enough.
        if (!choice.getList() || choice.getCount() == 0) {
            stored = nullptr;
        } else {
            // The signal is gone: the choice's first entry is taken without asking
            // anything of the old signal.
            stored = nullptr;
            choice.setSelectedIndex(0, &ignored);
        }
    }
    return 1;
}

int PIDF::feedbackChangedCB(Parameter& changed, MStatus* status)
{
    const int result = followedSignalGone(changed, feedback, feedbackChoice, feedback);
    if (status)
        status->clear();
    return result;
}

int PIDF::externalSourceChangedCB(Parameter& changed, MStatus* status)
{
    const int result = followedSignalGone(changed, externalSource, externalSourceChoice, externalSource);
    if (status)
        status->clear();
    return result;
}

int PIDF::feedbackRangeChangedCB(Parameter&, MStatus* status)
{
    if (feedback) {
        feedback->lendUnitTo(errorRange);
        // The range follows the feedback at twice its full scale: a change from 10 to 25 moves the
        // top from 20 to 50. Unlike thresholdsFromFeedback, this does not reset the two
        // thresholds.
        errorRange.setMaximum(2.0f * fullScaleOf(feedback));
    }
    if (status)
        status->clear();
    return 1;
}

int PIDF::equationChangedCB(CalculatedInput&, MStatus* status)
{
    // A new equation may rest on other channels, so the dependencies are collected and sent again.
    // A refusal is handled here without a status, and the caller still gets a cleared status and
    // 1.
    if (!sendDependentChannels(feedback, externalSource))
        ControllerRefusal::refuse(1105, *this, nullptr);
    if (status)
        status->clear();
    return 1;
}

// ---- Views, report ----

QWidget* PIDF::makeView(QWidget* parent, int kind)
{
    if (kind == ViewDefinition)
        return ControlViewFactory::make("PidfEditView", this, parent, 290, 58);
    // The tuning view depends on the command source at the time of the call; kinds other than
    // these two give no view.
    if (kind == ViewTuning)
        return commandSourceIndex == SourceSegmentGenerator
                   ? ControlViewFactory::make("PidfSGTuneView", this, parent, 260, 128)
                   : ControlViewFactory::make("PidfTuneView", this, parent, 260, 108);
    return nullptr;
}

void PIDF::writeReport(ReportWriter& writer)
{
    // beginLoopReport leaves a group open, which the last endGroup of this method closes.
    const int width = beginLoopReport(writer, 7076);
    if (commandSourceIndex == SourceExternal)
        writer.writeText(width, 7084, externalSourceChoice);
    writer.writeText(7079);
    writer.beginGroup();
    // The label is 7080 plus the gain's index, so the third gain uses 7082.
    for (int g = 0; g < 4; ++g)
        writer.writeText(width, static_cast<unsigned>(7080 + g), gainSet_.parm(g));
    writer.endGroup();
    writeThresholds(writer, width);
    writer.endGroup();
}

void PIDF::printToPort(KRMPort& port)
{
    ControlMode::printToPort(port);
    writeReport(port);
}

void PIDF::printToFile(KRMFile& file)
{
    ControlMode::printToFile(file);
    writeReport(file);
}

// ---- Equality, record ----

int PIDF::isEqual(const VObject* other) const
{
    const PIDF* o = cvCast<PIDF>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return ErrorCtrlMode::isEqual(other) && o->gainSet_.isEqual(gainSet_) && o->signalsFollowed_ == signalsFollowed_ &&
           o->reserved_ == reserved_;
}

void PIDF::putTo(VArchiver& archiver)
{
    // The base class writes its own version inside its part, so a current record carries this
    // version 2 ahead of the thresholds' version 1.
    archiver.putLong(2);
    ErrorCtrlMode::putTo(archiver);
    gainSet_.putTo(archiver);
    archiver.putLong(signalsFollowed_);
    archiver.putLong(reserved_);
    archiver.putObject(&name_);
}

void PIDF::getFrom(VArchiver& archiver)
{
    // Reading sets the parameters, and with the callbacks still mapped that could send half-read
    // gains.
    gainSet_.disconnect();
    bool good = false;
    auto readGainsPart = [&] { gainSet_.getFrom(archiver); };
    long followed = 0;
    if (systemArchiveVersion >= 2) {
        const long version = archiver.getLong();
        if (version == 2) {
            ErrorCtrlMode::getFrom(archiver);
            readGainsPart();
            followed = archiver.getLong();
            reserved_ = archiver.getLong();
            good = true;
        } else {
            reportInvalidVersion(archiver, PIDF::classInfo());
        }
    } else {
        // Old files: the mode's record, then this class's version and the thresholds
        // inside its own record.
        ControlMode::getFrom(archiver);
        if (archiver.getLong() == 1) {
            readGainsPart();
            readOwnThresholds(archiver);
            followed = archiver.getLong();
            reserved_ = archiver.getLong();
            good = true;
        } else {
            reportInvalidVersion(archiver, PIDF::classInfo());
        }
    }
    (void)followed; // the links are made again by the definition below
    // No signal is followed yet. A 1 taken over from the record would make
    // disconnectFeedbackCallbacks remove links that were never made.
    signalsFollowed_ = 0;
    finishReading(good, archiver, [this] {
        // Binding comes first, so the stored gains are shown while the callbacks are unmapped. The
        // definition is then sent from the stored values, and edits are connected last.
        gainSet_.bind();
        resendDefinition();
        connectGainCallbacks();
    });
}

void PIDF::resendDefinition()
{
    sendModeType();
    if (!isDefined())
        return;
    // When the controller refuses the held loop, the mode goes into error and returns before
    // following any signal or sending its gains.
    if (commandSourceIndex != SourceNone && sendHeldLoop() != 0) {
        setInError(MStatus(1105));
        return;
    }
    connectFeedbackCallbacks();
    // The error limits read in the feedback's unit again, as they did when it was picked.
    if (feedback && feedback != undefinedInput())
        feedback->lendUnitTo(errorRange);
    // Defined again before the gains go out, as in defineMode; a refusal of the gains puts the
    // mode in error.
    setDefined(1);
    MStatus failure;
    if (!sendStoredGains(&failure))
        setInError(failure);
}

// ---- Auto tuning ----

namespace {
// The event ids the tuner raises; 283 ends a tuning.
constexpr int16_t kTunerEvents[3] = {281, 282, 283};
// The messages of the tuner's failure statuses 1 to 7.
constexpr long kTunerMessages[7] = {1403, 1400, 1402, 1401, 1407, 1409, 1410};
constexpr int16_t kProgramInterlock = 4;
constexpr int16_t kLogLevel = 73;

// A start check the controller did not answer: the check's message number (1266, 1267),
// told as what it is, the question unanswered with the controller's error, never as an
// interlock to reset that may not be latched at all.
int refuseUnanswered(long message, long unanswered, int16_t controllerStatus, MStatus* out)
{
    // The text is saved before the check's number is assigned and put back afterwards, so the
    // status carries that number together with the text of the unanswered question.
    MStatus refusal = ControllerRefusal::status(unanswered, controllerStatus);
    const Text text = refusal.getText();
    refusal = message;
    refusal.setText(text);
    MStatus::handleIt(refusal, out);
    return 0;
}

void putLittleEndian(uint8_t* at, uint32_t value, int bytes)
{
    // Writes the lowest byte first whatever the machine's own byte order: 281, or 0x0119, in two
    // bytes becomes 0x19, 0x01.
    for (int b = 0; b < bytes; ++b)
        at[b] = static_cast<uint8_t>(value >> (8 * b));
}
} // namespace

// Builds the start record byte by byte, so its layout does not depend on structure padding. The
// two levels take bytes 0 to 7 as float bit patterns; the six 16-bit fields start at 8, and the
// last lies at 8 + 2 * 5 = 18, which fills the 20 bytes. The level 1.0 is written as 00 00 80 3F.
std::array<uint8_t, 20> PIDF::autoTuneStartRecord(float endLevel1, float endLevel2, int16_t channelNo,
                                                  int16_t autoTuneMode, int16_t tunedMode)
{
    std::array<uint8_t, 20> record{};
    putLittleEndian(&record[0], std::bit_cast<uint32_t>(endLevel1), 4);
    putLittleEndian(&record[4], std::bit_cast<uint32_t>(endLevel2), 4);
    const int16_t fields[6] = {channelNo, autoTuneMode, tunedMode, kTunerEvents[0], kTunerEvents[1], kTunerEvents[2]};
    for (int f = 0; f < 6; ++f)
        putLittleEndian(&record[static_cast<std::size_t>(8 + 2 * f)], static_cast<uint16_t>(fields[f]), 2);
    return record;
}

int PIDF::getGains(float gains[4], MStatus* status)
{
    if (status)
        status->clear();
    // Gives the stored gains, which are the accepted ones, and not what the parameters show.
    for (int g = 0; g < 4; ++g)
        gains[g] = gainSet_.stored(g);
    return 1;
}

int PIDF::setTunedGains(const float gains[4], MStatus* status)
{
    if (status)
        status->clear();
    // All four gains are checked before a sub-range is touched, so a single bad value changes
    // nothing.
    for (int g = 0; g < 4; ++g)
        if (!gainSet_.parm(g).isInRange(gains[g]))
            return MStatus::refuse(1281, status);
    float low[4], high[4];
    for (int g = 0; g < 4; ++g) {
        // The old limits are kept for a refusal. With a sub-range of 0.1 to 10, a tuned gain of 14
        // raises the maximum to 14, and a refused send brings it back to 10.
        low[g] = gainSet_.subRange(g).getMinimum();
        high[g] = gainSet_.subRange(g).getMaximum();
        if (gains[g] < low[g])
            gainSet_.subRange(g).setMinimum(gains[g]);
        if (!(gains[g] <= high[g]))
            gainSet_.subRange(g).setMaximum(gains[g]);
    }
    // One set: the controller never runs a mix of old and new gains.
    if (!sendGains(gains[0], gains[1], gains[2], gains[3], status)) {
        for (int g = 0; g < 4; ++g)
            gainSet_.subRange(g).setLimits(low[g], high[g]);
        return 0;
    }
    // The set has already been sent. With the callbacks mapped, showing the four values would send
    // each one again, with the not yet stored gains still at their old values.
    gainSet_.disconnect();
    for (int g = 0; g < 4; ++g) {
        MStatus ignored;
        gainSet_.parm(g).setValue(gains[g], &ignored);
        gainSet_.store(g, gainSet_.parm(g).getValue());
    }
    connectGainCallbacks();
    if (status)
        status->clear();
    return 1;
}

int PIDF::startAutoTune(ControlMode* autoTuneMode, float endLevel1, float endLevel2, MStatus* status)
{
    if (status)
        status->clear();
    if (programRunMode != RealController) {
        // No tuner here: the tuning ends at once.
        int16_t ignored = 0;
        MciInsMessage(kTunerEvents[2], &ignored);
        return 1;
    }
    // The checks run in a fixed order, and the first that fails decides the message: fired state,
    // hydraulics, interlock, pod. For the two questions put to the controller, no answer is told
    // apart from a bad answer.
    int16_t fired = 0;
    clearStatus();
    ActGetFiredState(&fired, statusWord());
    if (!isStatusOk())
        return refuseUnanswered(1266, 1442, getStatus(), status);
    if (fired == 1)
        return MStatus::refuse(1266, status);
    // A missing channel, or one without a service manifold, is refused with 1264 just as
    // hydraulics that are not at high.
    auto* manifold = dynamic_cast<ManifoldControlChannel*>(channel);
    HydSM* hydraulics = manifold ? manifold->getHydSM() : nullptr;
    if (!hydraulics || hydraulics->getStateIndex() != HydSM::StateHigh)
        return MStatus::refuse(1264, status);
    int16_t interlock = 0;
    clearStatus();
    HioInterlockState(kProgramInterlock, &interlock, statusWord());
    if (!isStatusOk())
        return refuseUnanswered(1267, 1443, getStatus(), status);
    if (interlock != 0)
        return MStatus::refuse(1267, status);
    if (channel && channel->podActive)
        return MStatus::refuse(1265, status);
    // The record names two modes: the one tuning works with, sent as 0 when there is none, and
    // this mode, whose gains are tuned.
    const std::array<uint8_t, 20> record =
        autoTuneStartRecord(endLevel1, endLevel2, channelNumber(), autoTuneMode ? autoTuneMode->modeNumber : 0,
                            modeNumber);
    clearStatus();
    ATStartAutoTune(record.data(), statusWord());
    // Success means that the controller took the start; the gains are fetched later through
    // getAutoTuneResults.
    if (!isStatusOk())
        return MStatus::refuse(1406, status);
    return 1;
}

int PIDF::stopAutoTune(MStatus* status)
{
    clearStatus();
    // Without a real controller startAutoTune has already reported the end, so there is nothing to
    // stop and the call succeeds.
    if (programRunMode == RealController) {
        MlWriteMessageW(u"CV", kLogLevel, u"Stop Auto Tuning - Before ATStopAutoTune");
        ATStopAutoTune(statusWord());
        MlWriteMessageW(u"CV", kLogLevel, u"Stop Auto Tuning - After ATStopAutoTune");
        // A refused stop leaves the tuner running: the caller says so.
        if (!ControllerRefusal::took(*this))
            return ControllerRefusal::refuse(1406, *this, status);
    }
    if (status)
        status->clear();
    return 1;
}

int PIDF::getAutoTuneResults(AutoTuneResult* result, MStatus* status)
{
    if (status)
        status->clear();
    if (!result)
        return 0;
    if (programRunMode != RealController) {
        for (int g = 0; g < 4; ++g)
            result->gains[g] = gainSet_.stored(g);
        // Makes the simulated result differ from the stored gains: a stored 1.0 comes back as
        // 1.001.
        result->gains[GainP] += 0.001f;
        result->code = 0;
        return 1;
    }
    clearStatus();
    ATGetAutoTuneValues(result, statusWord());
    const int16_t tuner = getStatus();
    if (tuner == 0)
        return 1;
    isStatusOk(); // a lost link is told to the System
    // The table starts at status 1: status 3 reads entry 2 and gives 1402, while a status outside
    // 1 to 7, such as 9, gives the general 1406.
    const long message = tuner >= 1 && tuner <= 7 ? kTunerMessages[tuner - 1] : 1406;
    return MStatus::refuse(message, status);
}

int PIDF::getAutoTuneReturn(AutoTuneReturn* result, MStatus* status)
{
    if (status)
        status->clear();
    if (!result)
        return 0;
    *result = AutoTuneReturn{};
    if (programRunMode != RealController)
        return 1;
    static_assert(sizeof(AutoTuneReturn) == 12, "the record the controller fills");
    clearStatus();
    ATGetReturnValues(result, statusWord());
    // The result was zeroed before the call and is zeroed again on a refusal, so the caller does
    // not see a partly filled record.
    if (!ControllerRefusal::took(*this)) {
        *result = AutoTuneReturn{};
        return ControllerRefusal::refuse(1406, *this, status);
    }
    return 1;
}
