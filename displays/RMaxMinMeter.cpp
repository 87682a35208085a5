/*
 * Reads a signal's running maximum and minimum from two controller reductions, handle and
 * minHandle, which are allocated and started as a pair. allocate() creates both and calls start()
 * when runState is already Running; update() then shows the maximum as value 1 and the minimum as
 * value 2. The controller calls report through one shared status word, and the second reduction is
 * touched only if the call on the first went well.
 */
#include "displays/RMaxMinMeter.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"

CV_REGISTER(RMaxMinMeter, Meter)

RMaxMinMeter::RMaxMinMeter()
{
    kind = KindRunningMaxMin;
    kindName = Text::resource(5004);
    concrete_ = 1;
}

RMaxMinMeter::RMaxMinMeter(System* owner, short number) : Meter(0, owner, number)
{
    initialising_ = true;
    kind = KindRunningMaxMin;
    kindName = Text::resource(5004);
    concrete_ = 1;
    minHandle = 0;
    enabledList.lock(0);
    selectFirstSignal(signalList, &Meter::setSignal);
    initialising_ = false;
    if (owner_)
        owner_->registerMeter(this);
}

RMaxMinMeter::~RMaxMinMeter()
{
    setDeletingFlag();
    release();
    signal = nullptr;
}

int RMaxMinMeter::allocate(MStatus* status)
{
    if (!realMode() || !isRealSignal(signal)) {
        if (status)
            status->clear();
        return 1;
    }
    clearStatus();
    DrpRunningMax(&handle, signal->channel, statusWord());
    if (isStatusOk())
        DrpRunningMin(&minHandle, signal->channel, statusWord());
    if (!isStatusOk())
        return allocationFailed(u"Error in allocating running meter %d", status);
    if (runState == Running)
        start();
    if (status)
        status->clear();
    return 1;
}

int RMaxMinMeter::start()
{
    clearStatus();
    // A held meter only changes state: its reductions are not started again.
    if (runState == Held) {
        runState = Running;
        return 1;
    }
    const long was = runState;
    runState = Running;
    // runState stays Running without a handle, so that a later allocate() starts the meter.
    if (!handle)
        return 0;
    if (realMode()) {
        DrpStart(handle, statusWord());
        if (isStatusOk() && minHandle) {
            DrpStart(minHandle, statusWord());
            // Both reductions run or neither does.
            if (!isStatusOk()) {
                // DrpStop() writes to the same status word, so the refusal is saved first and put
                // back; otherwise a successful stop would hide it and start() would report
                // success.
                const int16_t refused = getStatus();
                DrpStop(handle, statusWord());
                setStatus(refused);
            }
        }
    }
    if (!isStatusOk())
        runState = was;
    return isStatusOk();
}

int RMaxMinMeter::stop()
{
    clearStatus();
    const long was = runState;
    runState = Stopped;
    if (!handle)
        return 0;
    if (realMode()) {
        DrpStop(handle, statusWord());
        if (isStatusOk() && minHandle)
            DrpStop(minHandle, statusWord());
    }
    // A handle the controller does not know has nothing left to stop, so the meter counts as
    // stopped.
    if (getStatus() == KRM_BAD_HANDLE)
        clearStatus();
    if (!isStatusOk())
        runState = was;
    return isStatusOk();
}

int RMaxMinMeter::reset()
{
    // If the base reset fails, the minimum reduction is left as it was.
    if (!Meter::reset())
        return 0;
    if (minHandle && realMode())
        DrpReset(minHandle, statusWord());
    return isStatusOk();
}

int RMaxMinMeter::update()
{
    if (!isDefined() || !isRealSignal(signal) || runState != Running || !handle)
        return 1;
    clearStatus();
    float reading = 0.0f;
    DrpGetValue(handle, signal->channel, &reading, statusWord());
    if (!isStatusOk())
        return 0;
    showValue(1, reading);
    // The maximum is already on show if reading the minimum fails; the return value is then 0.
    if (minHandle) {
        DrpGetValue(minHandle, signal->channel, &reading, statusWord());
        if (isStatusOk())
            showValue(2, reading);
    }
    return isStatusOk();
}

void RMaxMinMeter::freeHandles()
{
    closeHandle(handle);
    closeHandle(minHandle);
}

int RMaxMinMeter::release()
{
    Meter::release();
    closeHandle(minHandle);
    return 1;
}

int RMaxMinMeter::isEqual(const VObject* other) const
{
    return cvCast<RMaxMinMeter>(other) && Meter::isEqual(other);
}

void RMaxMinMeter::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    writeMeterRecord(archiver);
    archiver.putObject(&name_);
}

void RMaxMinMeter::getFrom(VArchiver& archiver)
{
    bool read = false;
    const long version = readVersionAndBase(archiver, [&] { read = readMeterRecord(archiver); });
    kind = KindRunningMaxMin;
    kindName = Text::resource(5004);
    concrete_ = 1;
    if (version != 1) {
        reportInvalidVersion(archiver, RMaxMinMeter::classInfo());
    } else if (read) {
        // readCheckMark() comes right after the meter record, where putTo() wrote name_. The run
        // state is applied only once the signal is reconnected without error.
        readCheckMark(archiver);
        reconnectSignal();
        if (!isInError())
            applyRunState(runState);
    }
    connectCallbacks();
}
