/*
 * Keeps a mode's two error thresholds in step in three places: the parameters an operator edits,
 * the stored minError and maxError, and the controller. An edit runs a set callback, which checks
 * the value against the other threshold, sends the pair and stores the new value after the send
 * succeeds. A new feedback rescales the shared range and moves both thresholds to its top through
 * the same callbacks. Reading a record or showing the held values again is done with the callbacks
 * unmapped, so that it sends nothing by itself.
 */
#include "control/ErrorCtrlMode.h"

#include "control/ControlChannel.h"
#include "core/objects/ControllerRefusal.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/ReportWriter.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"

CV_REGISTER(ErrorCtrlMode, ControlMode)

ErrorCtrlMode::ErrorCtrlMode() = default;

ErrorCtrlMode::ErrorCtrlMode(int, System* owner, ControlChannel* ch, short number, const Text* name, const Text* lbl)
    : ControlMode(0, owner, ch, number, name, lbl)
{
    // Until a feedback sets it, the range holds the default thresholds.
    errorRange.setLimits(0.0f, kDefaultMaxError);
    // Error thresholds are differences of the feedback: they convert by the factor alone.
    errorRange.setDifference(true);
    minError = kDefaultMinError;
    maxError = kDefaultMaxError;
    bindErrorRange();
    connectErrorCallbacks();
}

ErrorCtrlMode::~ErrorCtrlMode()
{
    setDeletingFlag();
    minErrorParm.lock(0);
    maxErrorParm.lock(0);
    disconnectErrorCallbacks();
    // errorRange is declared after the two parameters and so is destroyed before them; they let go
    // of it here while it still exists.
    minErrorParm.releaseRange();
    maxErrorParm.releaseRange();
}

// The callers run this while the callbacks are unmapped, so showing the stored values does not
// send them.
void ErrorCtrlMode::bindErrorRange()
{
    MStatus ignored;
    minErrorParm.setup(minError, errorRange, &ignored);
    maxErrorParm.setup(maxError, errorRange, &ignored);
}

void ErrorCtrlMode::connectErrorCallbacks()
{
    for (auto [parm, member] : {std::pair{&minErrorParm, &ErrorCtrlMode::setMinErrorCB},
                                std::pair{&maxErrorParm, &ErrorCtrlMode::setMaxErrorCB}})
        mapUnlocked(*parm, this, member);
}

void ErrorCtrlMode::disconnectErrorCallbacks()
{
    minErrorParm.unmapSetCB();
    maxErrorParm.unmapSetCB();
}

// The controller call takes the pair, so a change of one threshold sends the other along
// unchanged. Without a real controller nothing is sent, the call succeeds and limitsHeld_ stays as
// it was.
int ErrorCtrlMode::sendErrorLimits(float minimum, float maximum, MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController) {
        SgcSetErrLimitValues(sgcHandle(), modeNumber, minimum, maximum, statusWord());
        if (!ControllerRefusal::took(*this))
            return ControllerRefusal::refuse(1282, *this, status);
        limitsHeld_ = true;
    }
    if (status)
        status->clear();
    return 1;
}

int ErrorCtrlMode::setMinErrorCB(float value, MStatus* status)
{
    const float low = errorRange.getMinimum();
    const float high = errorRange.getMaximum();
    // A call without a status takes a value at either end of the range as it is and skips the
    // comparison with the other threshold.
    if (!status && (FltCmp(value, high) || FltCmp(value, low))) {
        // taken as it is
    } else if (FltCmp(value, low)) {
        value = low;
    } else if (FltCmp(value, maxError)) {
        // A value that FltCmp matches to a limit is replaced by that limit, so the stored number
        // is exactly the limit. With maxError at 1000, a minimum of 1200 is refused with 1284,
        // while 400 goes on to be sent as the pair 400 and 1000.
        value = maxError;
    } else if (value > maxError) {
        return MStatus::refuse(1284, status);
    }
    if (!sendErrorLimits(value, maxError, status))
        return 0;
    // Stored after the send, so a refusal leaves the previous threshold in place.
    minError = value;
    return 1;
}

int ErrorCtrlMode::setMaxErrorCB(float value, MStatus* status)
{
    const float low = errorRange.getMinimum();
    const float high = errorRange.getMaximum();
    if (!status && (FltCmp(value, high) || FltCmp(value, low))) {
        // taken as it is
    } else if (FltCmp(value, high)) {
        value = high;
    } else if (FltCmp(value, minError)) {
        // The mirror of setMinErrorCB: here the maximum may not fall below minError, and 1283 is
        // the refusal.
        value = minError;
    } else if (value < minError) {
        return MStatus::refuse(1283, status);
    }
    if (!sendErrorLimits(minError, value, status))
        return 0;
    maxError = value;
    return 1;
}

void ErrorCtrlMode::readThresholds(VArchiver& archiver)
{
    // The order is that of putTo: the range, then each stored value followed by its parameter.
    archiver.getObject(&errorRange);
    minError = static_cast<float>(archiver.getDouble());
    archiver.getObject(&minErrorParm);
    maxError = static_cast<float>(archiver.getDouble());
    archiver.getObject(&maxErrorParm);
    bindErrorRange();
}

int ErrorCtrlMode::resetThresholds(float top, MStatus* failure)
{
    MStatus refused;
    // The minimum goes to 0 first because the callbacks refuse a maximum below the minimum. From
    // 500 and 1000 with a new top of 200, setting the maximum at once would fail; this order gives
    // 0 and 1000, then 0 and 200, then 200 and 200. A refused step does not stop the later ones,
    // and the first refusal is the one reported.
    for (auto [parm, value] : {std::pair{&minErrorParm, 0.0f}, std::pair{&maxErrorParm, top}, std::pair{&minErrorParm, top}}) {
        MStatus step;
        if (!parm->setValue(value, &step) && refused.isOk())
            refused = step;
    }
    if (refused.isOk()) {
        if (failure)
            failure->clear();
        return 1;
    }
    // minError and maxError change only with a send the controller took: they are what
    // it holds, and the parameters show them inside a range that holds them.
    if (maxError > errorRange.getMaximum())
        errorRange.setMaximum(maxError);
    // Binding again shows minError and maxError as stored; with the callbacks mapped it could send
    // them once more.
    disconnectErrorCallbacks();
    bindErrorRange();
    connectErrorCallbacks();
    MStatus::handleIt(refused, failure);
    return 0;
}

int ErrorCtrlMode::thresholdsFromFeedback(Signal* feedbackSignal, MStatus* failure)
{
    // The signal must not be null, although fullScaleOf would accept that. A full scale of 10
    // gives a range up to 20 and both thresholds at 20; the range is set first because the
    // thresholds are then set inside it.
    const float top = 2.0f * fullScaleOf(feedbackSignal);
    errorRange.setMaximum(top);
    feedbackSignal->lendUnitTo(errorRange);
    return resetThresholds(top, failure);
}

int ErrorCtrlMode::firstThresholds(Signal* feedbackSignal, MStatus* failure)
{
    const bool held = limitsHeld_;
    MStatus refused;
    if (thresholdsFromFeedback(feedbackSignal, &refused)) {
        if (failure)
            failure->clear();
        return 1;
    }
    // One accepted step of the three in resetThresholds is enough to set limitsHeld_, so the loop
    // is refused only when the controller has taken no pair for this mode at all.
    if (!held && !limitsHeld_) {
        // The controller holds no thresholds for the mode: no loop without them.
        MStatus::handleIt(refused, failure);
        return 0;
    }
    // Thresholds the controller refused are told; the mode shows those it holds.
    refused.display();
    if (failure)
        failure->clear();
    return 1;
}

void ErrorCtrlMode::readOwnThresholds(VArchiver& archiver)
{
    disconnectErrorCallbacks();
    readThresholds(archiver);
    connectErrorCallbacks();
}

void ErrorCtrlMode::writeThresholds(ReportWriter& writer, int width)
{
    writer.writeText(7090);
    writer.beginGroup();
    writer.writeConvText(width, 7092, minErrorParm);
    writer.writeConvText(width, 7091, maxErrorParm);
    writer.endGroup();
}

float ErrorCtrlMode::fullScaleOf(Signal* signal)
{
    // An input signal gives its own fullScaleMax, another signal the top of its range, and no
    // signal 1.0.
    if (auto* input = dynamic_cast<InputSignal*>(signal))
        return input->fullScaleMax;
    return signal ? signal->fullScaleRange.getMaximum() : 1.0f;
}

void ErrorCtrlMode::resendErrorLimits()
{
    if (!isDefined())
        return;
    MStatus failure;
    if (!sendErrorLimits(minError, maxError, &failure))
        setInError(failure);
}

int ErrorCtrlMode::isEqual(const VObject* other) const
{
    const ErrorCtrlMode* o = cvCast<ErrorCtrlMode>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return ControlMode::isEqual(other) && o->minErrorParm.isEqual(&minErrorParm) && o->minError == minError &&
           o->maxErrorParm.isEqual(&maxErrorParm) && o->maxError == maxError && o->errorRange.isEqual(&errorRange);
}

void ErrorCtrlMode::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    ControlMode::putTo(archiver);
    archiver.putObject(&errorRange);
    archiver.putDouble(minError);
    archiver.putObject(&minErrorParm);
    archiver.putDouble(maxError);
    archiver.putObject(&maxErrorParm);
    archiver.putObject(&name_);
}

void ErrorCtrlMode::getFrom(VArchiver& archiver)
{
    disconnectErrorCallbacks();
    const long version = archiver.getLong();
    if (version == 1) {
        ControlMode::getFrom(archiver);
        readThresholds(archiver);
        // Runs before the callbacks are mapped, so the thresholds go out as one pair from the
        // stored values.
        resendErrorLimits();
        connectErrorCallbacks();
    } else {
        reportInvalidVersion(archiver, ErrorCtrlMode::classInfo());
        // The thresholds are unknown: the mode is in error and its slot makes it a None mode.
        setInError(MStatus(1282));
    }
    readCheckMark(archiver);
}
