/*
 * Shows the highs and lows that the controller detects in one signal, read as a pair of samples
 * from a controller buffer. Choosing a signal runs setSignal(), which links it, derives a starting
 * sensitivity and calls allocate(); update() then polls the buffer while the meter runs. The
 * controller gets the sensitivity when the reduction is created, so setSensitivity() frees the
 * handles and allocates again. A negative sensitivityValue, or showingSensitivity_, silences that
 * callback while the meter itself changes the sensitivity Number.
 */
#include "displays/PeakValleyMeter.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"

#include <algorithm>

CV_REGISTER(PeakValleyMeter, Meter)

PeakValleyMeter::PeakValleyMeter()
{
    kind = KindPeakValley;
    kindName = Text::resource(5002);
    concrete_ = 1;
    bindSensitivityCB();
}

PeakValleyMeter::PeakValleyMeter(System* owner, short number) : Meter(0, owner, number)
{
    initPeakValley();
    if (owner_)
        owner_->registerMeter(this);
}

// Does not register: the object is still only the base part of a larger one here, and the owner
// would receive a half-built meter.
PeakValleyMeter::PeakValleyMeter(int, System* owner, short number) : Meter(0, owner, number)
{
    initPeakValley();
}

PeakValleyMeter::~PeakValleyMeter()
{
    setDeletingFlag();
    sensitivity.lock(0);
    sensitivity.unmapSetCB();
    release();
    signal = nullptr;
}

void PeakValleyMeter::initPeakValley()
{
    initialising_ = true;
    kind = KindPeakValley;
    kindName = Text::resource(5002);
    concrete_ = 1;
    sensitivityRange.setMinimum(0.0f);
    // A sensitivity is a step of the signal: it converts by the factor alone.
    sensitivityRange.setDifference(true);
    sensitivityValue = 1.0f;
    sensitivity.setValue(1.0f);
    sensitivity.lock(1);
    enabledList.lock(0);
    bindSensitivityCB();
    selectFirstSignal(signalList, &Meter::setSignal);
    initialising_ = false;
}

void PeakValleyMeter::bindSensitivityCB()
{
    const int locked = sensitivity.isLocked();
    sensitivity.lock(0);
    sensitivity.mapSetCB(this, &PeakValleyMeter::setSensitivity);
    sensitivity.lock(locked);
}

void PeakValleyMeter::freeHandles()
{
    // The reduction goes before the buffer it was created on, and samples is cleared because it
    // pointed into that buffer.
    closeHandle(handle);
    closeBuffer(buffer);
    samples = nullptr;
}

int PeakValleyMeter::release()
{
    freeHandles();
    // The unlinking works on the signal still stored here, so callers replace or clear signal only
    // after this call. Without a real signal only the handles are freed.
    if (isRealSignal(signal)) {
        value1 = value2 = 0.0f;
        unlinkSignal(signal, true);
        signal->fullScaleRange.disconSetupChangeCB(this, &Meter::unit2ChangedCB);
        signal->fullScaleRange.disconSetupChangeCB(this, &PeakValleyMeter::signalRangeChangedCB);
        sensitivity.releaseRange();
        sensitivityValue = 1.0f;
    }
    return 1;
}

int PeakValleyMeter::setSignal(ListItem& item, MStatus* status)
{
    Signal* chosen = cvCast<Signal>(item.getObject());
    if (chosen != signal) {
        sensitivity.lock(0);
        release();
        signal = chosen;
        if (!isRealSignal(signal)) {
            sensitivity.lock(1);
        } else {
            linkSignal(signal, true);
            signal->lendUnitTo(range2);
            signal->fullScaleRange.conSetupChangeCB(this, &Meter::unit2ChangedCB);
            const float maximum = signal->fullScaleRange.getMaximum();
            const float minimum = signal->fullScaleRange.getMinimum();
            // The sensitivity range starts at 0, so its maximum may not fall below that: a signal
            // range of -5 to -1 gives a maximum of 0.
            sensitivityRange.setMaximum(std::max(maximum, 0.0f));
            signal->lendUnitTo(sensitivityRange);
            // A negative value makes setSensitivity() return at once, so a callback set off by
            // attaching the range cannot allocate before the signal is fully set up.
            sensitivityValue = -1.0f;
            sensitivity.setRange(&sensitivityRange);
            // One hundredth of the full span: -10 to 10 gives 20 / 2 * 0.02 = 0.2. A reversed
            // range would come out negative and becomes 0.
            const float derived = (maximum - minimum) / 2.0f * 0.02f;
            sensitivityValue = derived > 0.0f ? derived : 0.0f;
            signal->fullScaleRange.conSetupChangeCB(this, &PeakValleyMeter::signalRangeChangedCB);
            MStatus failure;
            if (!allocate(&failure)) {
                // The controller holds no meter: the meter reads nothing, its choice
                // shows that again, and the refusal is the operator's answer.
                release();
                // signal is set before the list selection, so a callback from that selection would
                // find the same object and skip the whole exchange.
                signal = firstSignal(signalList);
                sensitivity.lock(1);
                setDefined(0);
                MStatus dropped;
                signalList.setSelectedObject(signal, &dropped);
                MStatus::handleIt(failure, status);
                return 0;
            }
            // allocate() has already used this value; the flag keeps setSensitivity() from
            // rebuilding the reduction just to display it.
            showingSensitivity_ = true;
            sensitivity.setValue(sensitivityValue);
            showingSensitivity_ = false;
        }
    }
    setDefined(isActive());
    if (status)
        status->clear();
    return 1;
}

int PeakValleyMeter::allocate(MStatus* status)
{
    if (!realMode() || !isRealSignal(signal)) {
        if (status)
            status->clear();
        return 1;
    }
    clearStatus();
    BufAllocate(&buffer, 1, 2, 0, statusWord());
    if (isStatusOk())
        BufConnect(buffer, signal->channel, &samples, statusWord());
    if (isStatusOk())
        DrpPeakValley(&handle, buffer, signal->channel, sensitivityValue, 1, -1, 0, statusWord());
    if (!isStatusOk())
        return allocationFailed(u"Error in allocating pk/val meter %d", status);
    // A meter that was running gets its new reduction started here, so a change of sensitivity
    // does not end the run.
    if (runState == Running)
        start();
    if (status)
        status->clear();
    return 1;
}

int PeakValleyMeter::setSensitivity(float value, MStatus* status)
{
    if (sensitivityValue < 0.0f || showingSensitivity_) {
        if (status)
            status->clear();
        return 1;
    }
    const float old = sensitivityValue;
    sensitivityValue = value;
    freeHandles();
    if (allocate(status)) {
        if (status)
            status->clear();
        return 1;
    }
    // The new value was refused: fall back to the old one and, if that is refused too, to the
    // first entry of the list or to no signal. The caller gets 0 even when the old reduction is
    // back, because the requested value was not taken.
    freeHandles();
    sensitivityValue = old;
    MStatus scratch;
    if (!allocate(&scratch)) {
        if (signalList.getCount() == 0) {
            release();
            signal = nullptr;
        } else {
            signalList.setSelectedIndex(0, &scratch);
        }
    }
    setDefined(isActive());
    MStatus::handleIt(MStatus(1293), status);
    return 0;
}

int PeakValleyMeter::signalRangeChangedCB(Parameter&, MStatus* status)
{
    if (signal) {
        sensitivityRange.setMaximum(std::max(signal->fullScaleRange.getMaximum(), 0.0f));
        signal->lendUnitTo(sensitivityRange);
    }
    if (status)
        status->clear();
    return 1;
}

void PeakValleyMeter::showPair(float high, float low)
{
    showValue(1, high);
    showValue(2, low);
}

int PeakValleyMeter::update()
{
    if (!isDefined() || !isRealSignal(signal) || runState != Running || !handle || !buffer)
        return 1;
    clearStatus();
    BufGetData(buffer, statusWord());
    if (!isStatusOk())
        return 0;
    const int32_t count = BufCount(buffer);
    // The order of the two samples is not relied on: 3.0 and -1.5 show as high 3.0 and low -1.5
    // either way round. Another count leaves the shown values alone.
    if (count == 2 && samples)
        showPair(std::max(samples[0], samples[1]), std::min(samples[0], samples[1]));
    return isStatusOk();
}

int PeakValleyMeter::reset()
{
    const int done = Meter::reset();
    // Pairs still in the buffer come from before the reset; without the flush the next update()
    // could show them.
    if (done && buffer) {
        if (realMode())
            BufFlush(buffer, statusWord());
    }
    return done && isStatusOk();
}

void PeakValleyMeter::afterReading()
{
    reconnectSignal();
    if (!isInError() && isRealSignal(signal)) {
        signal->fullScaleRange.conSetupChangeCB(this, &PeakValleyMeter::signalRangeChangedCB);
        applyRunState(runState);
    }
    sensitivity.lock(isRealSignal(signal) ? 0 : 1);
    bindSensitivityCB();
}

int PeakValleyMeter::isEqual(const VObject* other) const
{
    const PeakValleyMeter* o = cvCast<PeakValleyMeter>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return Meter::isEqual(other) && o->sensitivityValue == sensitivityValue &&
           o->sensitivityRange.isEqual(&sensitivityRange);
}

void PeakValleyMeter::writePeakValleyRecord(VArchiver& archiver)
{
    // The order must match readPeakValleyRecord(), which calls readCheckMark() at the place where
    // name_ is written here.
    archiver.putLong(1);
    writeMeterRecord(archiver);
    archiver.putDouble(sensitivityValue);
    archiver.putObject(&sensitivityRange);
    archiver.putObject(&sensitivity);
    archiver.putObject(&name_);
}

bool PeakValleyMeter::readPeakValleyRecord(VArchiver& archiver)
{
    bool meterRead = false;
    const long version = readVersionAndBase(archiver, [&] { meterRead = readMeterRecord(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, PeakValleyMeter::classInfo());
        return false;
    }
    if (!meterRead)
        return false;
    sensitivityValue = static_cast<float>(archiver.getDouble());
    archiver.getObject(&sensitivityRange);
    // Lock, callback and range come off first, so that reading the stored Number cannot call
    // setSensitivity() on a half-read meter.
    sensitivity.lock(0);
    sensitivity.unmapSetCB();
    sensitivity.releaseRange();
    archiver.getObject(&sensitivity);
    if (isRealSignal(signal))
        sensitivity.setRange(&sensitivityRange);
    readCheckMark(archiver);
    return true;
}

void PeakValleyMeter::putTo(VArchiver& archiver)
{
    writePeakValleyRecord(archiver);
}

void PeakValleyMeter::getFrom(VArchiver& archiver)
{
    kind = KindPeakValley;
    kindName = Text::resource(5002);
    concrete_ = 1;
    // A refused record skips the reconnecting, but the callbacks are bound on both paths.
    if (readPeakValleyRecord(archiver))
        afterReading();
    connectCallbacks();
    bindSensitivityCB();
}
