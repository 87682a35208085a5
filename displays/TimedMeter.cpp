/*
 * Reads two signals through one controller buffer and shows the newest sample of each in its own
 * row. A new choice, the loss of a signal and a load all end in allocate, which sets up the
 * buffer, its connections and the timed reduction; update then polls them while the meter runs.
 * The handles fit one particular pair of signals, so they are freed before either slot changes and
 * rebuilt for both. The two rows share chooseSignal and followSignal, which take the row as a
 * flag.
 */
#include "displays/TimedMeter.h"


#include "core/system/System.h"
#include "displays/ParameterUnlock.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"

#include <cmath>

CV_REGISTER(TimedMeter, Meter)

TimedMeter::TimedMeter()
{
    kind = KindTimed;
    kindName = Text::resource(5001);
    concrete_ = 1;
}

TimedMeter::TimedMeter(System* owner, short number) : Meter(0, owner, number)
{
    initialising_ = true;
    kind = KindTimed;
    kindName = Text::resource(5001);
    concrete_ = 1;
    enabledList.lock(0);
    selectFirstSignal(signalList, &Meter::setSignal);
    takeSignalList(signal2List, nullptr);
    selectFirstSignal(signal2List, static_cast<int (Meter::*)(ListItem&, MStatus*)>(&TimedMeter::setSignal2));
    connectSignal2CBs();
    initialising_ = false;
    // The owner learns of the meter only after both signal choices are made and initialising_ is
    // cleared.
    if (owner_)
        owner_->registerMeter(this);
}

TimedMeter::~TimedMeter()
{
    setDeletingFlag();
    // The list's callbacks go first, so nothing that happens during the release can come back as a
    // new choice.
    whileUnlocked(signal2List, [&] {
        signal2List.clearGetCB();
        signal2List.clearSelectCB();
    });
    // Unlinks through signal and signal2, so both are cleared only afterwards.
    release();
    signal = nullptr;
    signal2 = nullptr;
}

void TimedMeter::connectSignal2CBs()
{
    whileUnlocked(signal2List, [&] {
        signal2List.setGetCB(this, &TimedMeter::signal2ItemCB);
        signal2List.setSelectCB(this, &TimedMeter::setSignal2);
    });
}

// Makes the meter a user of the row 2 signal and a listener to its range and setup. A signal that
// is not real is skipped, so callers can pass the slot as it stands. What is connected or counted
// here must be undone in unlinkSecond, or the signal would keep calling a meter that has moved on.
void TimedMeter::linkSecond(Signal* s)
{
    if (!isRealSignal(s))
        return;
    s->lendUnitTo(range2);
    // Named through Meter, but the method is virtual and the call lands in this class's override.
    // The disconnect has to name the same member.
    s->fullScaleRange.conSetupChangeCB(this, &Meter::unit2ChangedCB);
    s->addUser(this);
    addUse(s);
    s->conSetupChangeCB(this, &TimedMeter::signal2ChangedCB);
}

void TimedMeter::unlinkSecond(Signal* s)
{
    if (!isRealSignal(s))
        return;
    s->fullScaleRange.disconSetupChangeCB(this, &Meter::unit2ChangedCB);
    s->disconSetupChangeCB(this, &TimedMeter::signal2ChangedCB);
    s->removeUser(this);
    removeUse(s);
}

void TimedMeter::freeHandles()
{
    // The reduction goes before the buffer it was set up on. The sample pointers came from
    // connecting to that buffer, so they are cleared with it; update tests them before reading.
    closeHandle(handle);
    closeBuffer(buffer);
    samples1 = samples2 = nullptr;
}

void TimedMeter::releaseLinks()
{
    if (linksReleased())
        return;
    Meter::releaseLinks();
    signal2 = nullptr;
}

int TimedMeter::release()
{
    freeHandles();
    if (isRealSignal(signal)) {
        value1 = 0.0f;
        unlinkSignal(signal, true);
    }
    if (isRealSignal(signal2)) {
        value2 = 0.0f;
        unlinkSecond(signal2);
    }
    return 1;
}

int TimedMeter::isActive()
{
    // One real signal is enough. chooseSignal uses the result as the defined flag, and update
    // reads nothing while the meter is undefined.
    return enabled && (isRealSignal(signal) || isRealSignal(signal2)) ? 1 : 0;
}

int TimedMeter::allocate(MStatus* status)
{
    // Having nothing to set up counts as success, so callers see a failure only when the
    // controller refuses.
    if (!realMode() || (!isRealSignal(signal) && !isRealSignal(signal2))) {
        if (status)
            status->clear();
        return 1;
    }
    clearStatus();
    // Each further step runs only while the status is still good, so the first error is the one
    // allocationFailed finds.
    BufAllocate(&buffer, 1, 1, 0, statusWord());
    if (isStatusOk() && isRealSignal(signal))
        BufConnect(buffer, signal->channel, &samples1, statusWord());
    // A signal chosen for both rows is connected once. samples2 then stays null, and update fills
    // row 2 from row 1.
    if (isStatusOk() && isRealSignal(signal2) && signal2 != signal)
        BufConnect(buffer, signal2->channel, &samples2, statusWord());
    if (isStatusOk())
        DrpTimed(&handle, buffer, 0.5f, -1, 0, statusWord());
    if (!isStatusOk())
        return allocationFailed(u"Error in allocating timed meter %d", status);
    // Handles rebuilt during a run start at once, so changing a signal does not end the readings.
    if (runState == Running)
        start();
    if (status)
        status->clear();
    return 1;
}

int TimedMeter::chooseSignal(bool first, ListItem& item, MStatus* status)
{
    ObjectRef<Signal>& slot = first ? signal : signal2;
    Signal* chosen = cvCast<Signal>(item.getObject());
    // Picking the signal already in the slot skips the rebuild and only renews the defined flag.
    // Otherwise the order matters: handles freed, old signal unlinked, slot changed, new signal
    // linked, handles built again for both rows.
    if (chosen != slot) {
        freeHandles();
        if (first)
            unlinkSignal(slot, true);
        else
            unlinkSecond(slot);
        slot = chosen;
        if (!isRealSignal(slot)) {
            showNoSignal(first ? 1 : 2);
            // The other row may still have a signal, so the handles are rebuilt even when this one
            // loses its own.
            if (!allocate(status)) {
                setDefined(0);
                return 1;
            }
        } else {
            if (first)
                linkSignal(slot, true);
            else
                linkSecond(slot);
            // A row that had no signal reads 0 until its first reading.
            if (std::isnan((first ? value1Number : value2Number).getShownValue()))
                showValue(first ? 1 : 2, 0.0f);
            MStatus failure;
            if (!allocate(&failure)) {
                // The controller holds no meter: the meter reads nothing, its choice
                // shows that again, and the refusal is the operator's answer.
                if (first)
                    unlinkSignal(slot, true);
                else
                    unlinkSecond(slot);
                OneOfList& list = first ? signalList : signal2List;
                // The slot changes before the list does, so a select callback raised by the list
                // finds no difference and does not allocate again. Messages from the list go to
                // dropped and cannot overwrite the refusal kept in failure.
                slot = firstSignal(list);
                setDefined(0);
                MStatus dropped;
                list.setSelectedObject(slot, &dropped);
                MStatus::handleIt(failure, status);
                return 0;
            }
        }
    }
    setDefined(isActive());
    if (status)
        status->clear();
    return 1;
}

int TimedMeter::setSignal(ListItem& item, MStatus* status)
{
    return chooseSignal(true, item, status);
}

int TimedMeter::setSignal2(ListItem& item, MStatus* status)
{
    return chooseSignal(false, item, status);
}

int TimedMeter::signal2ItemCB(ListItem& item, MStatus* status)
{
    return showSignalItem(item, signal2, status);
}

int TimedMeter::followSignal(bool first, Parameter& parameter, MStatus* status)
{
    Signal* changed = cvCast<Signal>(&parameter);
    if (!changed)
        return 0;
    ObjectRef<Signal>& slot = first ? signal : signal2;
    OneOfList& list = first ? signalList : signal2List;
    // Other changes of the signal need no action here. When it is being deleted or becomes
    // undefined, the list's first entry is tried as the replacement.
    if (changed == slot && (changed->isDeleting() || !changed->isDefined())) {
        MStatus scratch;
        if (list.getCount() > 0)
            list.setSelectedIndex(0, &scratch);
        // Still true when, for example, the list is empty or its first entry is this very signal.
        if (slot == changed) {
            // No other signal to fall back on: let go of this one.
            freeHandles();
            if (first)
                unlinkSignal(slot, true);
            else
                unlinkSecond(slot);
            slot = nullptr;
            showNoSignal(first ? 1 : 2);
            // Serves the other row, which may still have a signal.
            allocate(&scratch);
            setDefined(isActive());
        }
    }
    if (status)
        status->clear();
    return 1;
}

int TimedMeter::signalChangedCB(Parameter& parameter, MStatus* status)
{
    return followSignal(true, parameter, status);
}

int TimedMeter::signal2ChangedCB(Parameter& parameter, MStatus* status)
{
    return followSignal(false, parameter, status);
}

int TimedMeter::unit2ChangedCB(Parameter&, MStatus* status)
{
    if (signal2)
        signal2->lendUnitTo(range2);
    if (status)
        status->clear();
    return 1;
}

int TimedMeter::reset()
{
    const int done = Meter::reset();
    // With a buffer, the outcome is that of the flush, which is done only on the real controller.
    if (done && buffer) {
        if (realMode())
            BufFlush(buffer, statusWord());
        return isStatusOk();
    }
    // Without a handle there is nothing to flush: the reset is no failure.
    return handle ? done : 1;
}

int TimedMeter::update()
{
    if (!isDefined() || (!isRealSignal(signal) && !isRealSignal(signal2)) || runState != Running || !handle ||
        !buffer)
        return 1;
    clearStatus();
    BufGetData(buffer, statusWord());
    if (!isStatusOk())
        return 0;
    const int32_t count = BufCount(buffer);
    // Only the newest sample counts: of 5 waiting, index 4 is shown. With none waiting, the rows
    // keep their last values.
    if (count > 0) {
        if (isRealSignal(signal) && samples1)
            showValue(1, samples1[count - 1]);
        if (isRealSignal(signal2)) {
            if (signal2 == signal)
                showValue(2, value1);
            else if (samples2)
                showValue(2, samples2[count - 1]);
        }
    }
    return isStatusOk();
}

int TimedMeter::isEqual(const VObject* other) const
{
    const TimedMeter* o = cvCast<TimedMeter>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return Meter::isEqual(other) && sameOrEqual(o->signal2, signal2);
}

void TimedMeter::putTo(VArchiver& archiver)
{
    // getFrom reads in this same order, so the two must change together, under a new version
    // number.
    archiver.putLong(1);
    writeMeterRecord(archiver);
    archiver.putObject(signal2);
    archiver.putObject(&signal2List);
}

void TimedMeter::getFrom(VArchiver& archiver)
{
    bool meterRead = false;
    const long version = readVersionAndBase(archiver, [&] { meterRead = readMeterRecord(archiver); });
    kind = KindTimed;
    kindName = Text::resource(5001);
    concrete_ = 1;
    if (version != 1 || !meterRead) {
        if (version != 1)
            reportInvalidVersion(archiver, TimedMeter::classInfo());
        connectCallbacks();
        return;
    }
    // The second signal is stored before the meters: only named here.
    signal2 = archiver.getReferenceAs<Signal>();
    // The select callback is off while the list is read, so a restored selection is not taken for
    // the operator's choice. connectSignal2CBs sets it again at the end.
    whileUnlocked(signal2List, [&] {
        signal2List.clearSelectCB();
        archiver.getObject(&signal2List);
    });
    takeSignalList(signal2List, signal2);
    if (isRealSignal(signal))
        linkSignal(signal, true);
    linkSecond(signal2);
    MStatus status;
    // Unlike in chooseSignal, a refusal here keeps the stored signals and puts the meter in error
    // with the reason.
    if (!allocate(&status))
        setInError(status);
    connectCallbacks();
    connectSignal2CBs();
}
