/*
 * Gives a meter its state, its signal and its two shown values, as the common ground of the
 * measuring kinds. Choosing an entry of the signal list runs setSignal, which releases the old
 * signal, links the new one and calls allocate; start, stop and reset then act on the controller's
 * reduction through its handle. Both value ranges borrow their unit from the one signal, and
 * callbacks on it renew the unit or drop the signal when it goes. release must run while signal
 * still points to the old signal. The record is written and read in one fixed order.
 */
#include "displays/Meter.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/System.h"
#include "displays/MeterViewFactory.h"
#include "displays/ParameterUnlock.h"
#include "displays/ReductionRelease.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"
#include "signals/CalculatedInput.h"
#include "signals/Signal.h"

#include <cmath>
#include <limits>
#include <string>

CV_REGISTER(Meter, KRMValidObject)

namespace {
// The value ranges carry the signal's dimension; their limits never refuse a reading.
constexpr float kValueLimit = 3.4e38f;
constexpr long kReleaseRefused = 1433; // "Error in releasing the meter's controller resources"

} // namespace

Meter::Meter()
    : range1(-kValueLimit, kValueLimit), range2(-kValueLimit, kValueLimit)
{
    kindName = Text::resource(5000);
}

Meter::Meter(System* owner, short number)
    : KRMValidObject(owner, nullptr), meterNumber(number), range1(-kValueLimit, kValueLimit),
      range2(-kValueLimit, kValueLimit)
{
    init();
    selectFirstSignal(signalList, &Meter::setSignal);
    if (owner_)
        owner_->registerMeter(this);
}

Meter::Meter(int, System* owner, short number)
    : KRMValidObject(owner, nullptr), meterNumber(number), range1(-kValueLimit, kValueLimit),
      range2(-kValueLimit, kValueLimit)
{
    init();
}

Meter::~Meter()
{
    setDeletingFlag();
    enabledList.lock(0);
    disconnectCallbacks();
    // The kinds have released their own resources in their destructors already.
    Meter::release();
    // The numbers refer to range1 and range2, members of this same object, so they let go before
    // the members are destroyed.
    value1Number.releaseRange();
    value2Number.releaseRange();
    signal = nullptr;
}

bool Meter::realMode() const
{
    return programRunMode == RealController;
}

bool Meter::isRealSignal(Signal* s)
{
    return s && static_cast<KRMSysObject*>(s) != s->getNoneObject();
}

Signal* Meter::firstSignal(const OneOfList& list)
{
    return list.getCount() > 0 ? cvCast<Signal>(list.getItemAt(0)) : nullptr;
}

void Meter::init()
{
    initialising_ = true;
    kind = KindNone;
    kindName = Text::resource(5000);
    runState = Stopped;
    handle = 0;
    signal = nullptr;
    {
        Text name = Text::format(Text::resource(5010), static_cast<long>(meterNumber));
        setDefaultName(name);
        MStatus scratch;
        nameParm_.puts(name);
        if (name_ != name)
            setNameDirect(name);
        nameChanged();
    }
    value1 = value2 = 0.0f;
    value1Number.setup(0.0f, range1);
    value2Number.setup(0.0f, range2);
    enabled = 1;
    enabledList.setStateNames(Text::resource(5013), Text::resource(5012));
    enabledList.setState(1);
    enabledList.lock(1);
    takeSignalList(signalList, nullptr);
    connectCallbacks();
    initialising_ = false;
}

// Calls the chooser directly with the first entry instead of selecting it in the list. A refusal
// lands in a scratch status and is dropped; an empty list chooses nothing.
void Meter::selectFirstSignal(OneOfList& list, int (Meter::*choose)(ListItem&, MStatus*))
{
    if (list.getCount() > 0) {
        ListItem first = list.getList()->getListItemAt(0);
        MStatus scratch;
        (this->*choose)(first, &scratch);
    }
}

// The select callback is taken away first, so that putting in the list does not choose a signal,
// and it stays away: init and getFrom call connectCallbacks afterwards. A selected signal found at
// index 3 selects 3, one that is not in the list selects 0, and an empty list gives -1.
void Meter::takeSignalList(OneOfList& list, Signal* selected)
{
    GenList* signals = owner_ ? static_cast<GenList*>(owner_->signalPlusUndefinedList) : nullptr;
    whileUnlocked(list, [&] {
        list.clearSelectCB();
        if (!signals)
            return;
        const int at = selected ? signals->getIndexOfItem(selected) : -1;
        list.setList(signals, at >= 0 ? at : (signals->getCount() > 0 ? 0 : -1));
    });
}

void Meter::connectCallbacks()
{
    whileUnlocked(enabledList, [&] { enabledList.setSelectCB(this, &Meter::enabledChangedCB); });
    whileUnlocked(signalList, [&] {
        signalList.setGetCB(this, &Meter::signalItemCB);
        signalList.setSelectCB(this, &Meter::setSignal);
    });
}

void Meter::disconnectCallbacks()
{
    whileUnlocked(enabledList, [&] { enabledList.clearSelectCB(); });
    whileUnlocked(signalList, [&] {
        signalList.clearGetCB();
        signalList.clearSelectCB();
    });
}

// unlinkSignal takes back the callbacks and uses made here, so the two must change together. The
// flag picks the range and the unit callback that the signal serves.
void Meter::linkSignal(Signal* s, bool first)
{
    if (!isRealSignal(s))
        return;
    s->lendUnitTo(first ? range1 : range2);
    if (first)
        s->fullScaleRange.conSetupChangeCB(this, &Meter::unit1ChangedCB);
    else
        s->fullScaleRange.conSetupChangeCB(this, &Meter::unit2ChangedCB);
    s->addUser(this);
    addUse(s);
    s->conSetupChangeCB(this, &Meter::signalChangedCB);
}

void Meter::unlinkSignal(Signal* s, bool first)
{
    if (!isRealSignal(s))
        return;
    if (first)
        s->fullScaleRange.disconSetupChangeCB(this, &Meter::unit1ChangedCB);
    else
        s->fullScaleRange.disconSetupChangeCB(this, &Meter::unit2ChangedCB);
    s->disconSetupChangeCB(this, &Meter::signalChangedCB);
    s->removeUser(this);
    removeUse(s);
}

// A missing signal and a calculation without a finite result both give NaN and skip the reading
// log.
void Meter::showValue(int which, float value)
{
    // No signal reads nothing: a number there would be read as a measurement.
    Signal* shown = signalOf(which);
    const auto* calculation = dynamic_cast<const CalculatedInput*>(shown);
    if (!isRealSignal(shown) || (calculation && (!calculation->hasValue() || !std::isfinite(value)))) {
        (which == 1 ? value1 : value2) = std::numeric_limits<float>::quiet_NaN();
        (which == 1 ? value1Number : value2Number).setShownValue(std::numeric_limits<float>::quiet_NaN());
        return;
    }
    // Digits below what the signal resolves are noise and float residue.
    (which == 1 ? value1Number : value2Number).setReadingResolution(shown->readingResolution());
    if (which == 1) {
        value1 = value;
        readingLog1_.show(value1Number, value, getName() + Text(u" value 1"));
    } else {
        value2 = value;
        readingLog2_.show(value2Number, value, getName() + Text(u" value 2"));
    }
}

// Expects the signal to be dropped already: showValue then finds no real signal and shows NaN, not
// the zero passed to it.
void Meter::showNoSignal(int which)
{
    // The unit of the signal it read before would stand beside no value.
    Range& range = which == 1 ? range1 : range2;
    range.setUnitSource(nullptr);
    range.setDimension(DimId());
    showValue(which, 0.0f);
}

// The handle is taken by reference and zeroed even after a refusal, so a second call closes
// nothing. Outside the real mode the handle is just forgotten.
void Meter::closeHandle(int16_t& h)
{
    if (h && realMode())
        if (const int16_t refused = ReductionRelease::closeReduction(h))
            ControllerRefusal::refuse(kReleaseRefused, refused, nullptr);
    h = 0;
}

void Meter::closeBuffer(int16_t& buffer)
{
    if (buffer && realMode())
        if (const int16_t refused = ReductionRelease::closeBuffer(buffer))
            ControllerRefusal::refuse(kReleaseRefused, refused, nullptr);
    buffer = 0;
}

// ---- run operations ----

int Meter::start()
{
    clearStatus();
    // setHeld leaves the reduction running, so going on needs no call to the controller.
    if (runState == Held) {
        runState = Running;
        return 1;
    }
    const long was = runState;
    runState = Running;
    if (!handle)
        return 0;
    if (realMode())
        DrpStart(handle, statusWord());
    // A refused start leaves the meter as the controller holds it.
    if (!isStatusOk())
        runState = was;
    return isStatusOk();
}

int Meter::stop()
{
    clearStatus();
    const long was = runState;
    runState = Stopped;
    if (!handle)
        return 0;
    if (realMode())
        DrpStop(handle, statusWord());
    // A reduction the controller does not know runs nothing: stopped all the same.
    if (getStatus() == KRM_BAD_HANDLE)
        clearStatus();
    if (!isStatusOk())
        runState = was;
    return isStatusOk();
}

int Meter::setHeld()
{
    runState = Held;
    return 1;
}

int Meter::reset()
{
    clearStatus();
    if (!handle)
        return 0;
    if (realMode())
        DrpReset(handle, statusWord());
    if (!isStatusOk())
        return 0;
    showValue(1, 0.0f);
    showValue(2, 0.0f);
    return 1;
}

QWidget* Meter::makeView(QWidget* parent, int kind)
{
    // Each measuring kind has a definition view and a display view named after it;
    // the running maximum/minimum's definition holds one signal only, so it is lower.
    static constexpr const char* stems[] = {nullptr, "TimedMeter", "PeakValleyMeter", "SpanMeanMeter", "RMaxMinMeter"};
    // Bounds the index into stems, whose first entry is null. The parameter hides the member of
    // the same name: the member picks the stem, the parameter the view. The stem TimedMeter with
    // ViewDefinition gives TimedMeterDefView.
    if (this->kind < KindTimed || this->kind > KindRunningMaxMin)
        return nullptr;
    const std::string stem = stems[this->kind];
    switch (kind) {
    case ViewDefinition:
        return viewOf((stem + "DefView").c_str(), parent, 210, this->kind == KindRunningMaxMin ? 28 : 45);
    case ViewDisplay:
        return viewOf((stem + "DispView").c_str(), parent, 170, 47);
    default:
        return nullptr;
    }
}

QWidget* Meter::viewOf(const char* viewClass, QWidget* parent, int width, int height)
{
    return MeterViewFactory::make(viewClass, this, parent, width, height);
}

int Meter::update()
{
    return 0;
}

int Meter::applyRunState(long state)
{
    switch (state) {
    case Running:
        return start();
    case Held:
        return setHeld();
    default:
        return stop();
    }
}

// ---- the signal ----

int Meter::showSignalItem(ListItem& item, Signal* shown, MStatus* status)
{
    // The entry is rewritten only when it holds something other than the signal the meter reads:
    // to a blank without a signal, to the signal's name for a real one. When the meter reads the
    // None object, the entry stays as it is.
    if (item.getObject() && item.getObject() != shown) {
        if (!shown)
            item = ListItem(Text(u" "), nullptr);
        else if (!isRealSignal(shown))
            item = ListItem(shown->getName(), shown);
    }
    if (status)
        status->clear();
    return 1;
}

int Meter::signalItemCB(ListItem& item, MStatus* status)
{
    return showSignalItem(item, signal, status);
}

int Meter::setSignal(ListItem& item, MStatus* status)
{
    Signal* chosen = cvCast<Signal>(item.getObject());
    if (chosen != signal) {
        // Must come before the assignment, because release unlinks whatever signal points to.
        release();
        signal = chosen;
        if (isRealSignal(signal)) {
            linkSignal(signal, true);
            // linkSignal has served range1 only. The second range takes its unit from the same
            // signal, through a callback of its own that release disconnects separately.
            signal->lendUnitTo(range2);
            signal->fullScaleRange.conSetupChangeCB(this, &Meter::unit2ChangedCB);
            MStatus failure;
            if (!allocate(&failure)) {
                // The controller holds no meter: the meter reads nothing, its choice
                // shows that again, and the refusal is the operator's answer.
                release();
                // signal is set before the list's selection is moved, so a setSignal called by
                // that selection finds the same signal and does not allocate again.
                signal = firstSignal(signalList);
                setDefined(0);
                MStatus dropped;
                signalList.setSelectedObject(signal, &dropped);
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

// There is no reduction to allocate here: without a real signal it succeeds, with one it refuses.
int Meter::allocate(MStatus* status)
{
    if (isRealSignal(signal)) {
        // A meter of kind None reads nothing.
        MStatus refusal(5000);
        refusal.setText(Text(u"A meter of kind None cannot read a signal; choose a meter type first."));
        MStatus::handleIt(refusal, status);
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}

// The callbacks go first, so that the lists cannot choose a signal again while the old one is
// released. A second call finds the links released and does nothing.
void Meter::releaseLinks()
{
    if (linksReleased())
        return;
    disconnectCallbacks();
    release();
    signal = nullptr;
    KRMValidObject::releaseLinks();
}

// Leaves signal pointing at the old object; the callers here replace or clear it afterwards.
// Without a real signal it changes nothing.
int Meter::release()
{
    if (isRealSignal(signal)) {
        value1 = value2 = 0.0f;
        unlinkSignal(signal, true);
        signal->fullScaleRange.disconSetupChangeCB(this, &Meter::unit2ChangedCB);
        closeHandle(handle);
    }
    return 1;
}

int Meter::isActive()
{
    return enabled && isRealSignal(signal) ? 1 : 0;
}

int Meter::signalChangedCB(Parameter& parameter, MStatus* status)
{
    Signal* changed = cvCast<Signal>(&parameter);
    if (!changed)
        return 0;
    // Only a signal that is being deleted or is no longer defined makes the meter let go of it.
    if (changed == signal && (changed->isDeleting() || !changed->isDefined())) {
        if (signalList.getCount() == 0) {
            release();
            signal = nullptr;
            setDefined(isActive());
        } else {
            MStatus scratch;
            // With the select callback connected, moving the selection runs setSignal, which
            // releases the old signal and takes the first entry.
            signalList.setSelectedIndex(0, &scratch);
            if (signal == changed) {
                // The first entry is the signal that goes: the meter lets go of it.
                release();
                signal = nullptr;
                setDefined(isActive());
            }
        }
    }
    if (status)
        status->clear();
    return 1;
}

int Meter::unit1ChangedCB(Parameter&, MStatus* status)
{
    if (signal)
        signal->lendUnitTo(range1);
    if (status)
        status->clear();
    return 1;
}

int Meter::unit2ChangedCB(Parameter&, MStatus* status)
{
    if (signal)
        signal->lendUnitTo(range2);
    if (status)
        status->clear();
    return 1;
}

int Meter::enabledChangedCB(ListItem& item, MStatus* status)
{
    enabled = item.getName() == Text::resource(5012) ? 1 : 0;
    setDefined(isActive());
    if (status)
        status->clear();
    return 1;
}

void Meter::freeHandles()
{
    closeHandle(handle);
}

int Meter::allocationFailed(const char16_t* format, MStatus* status)
{
    // Whatever was allocated before the failing call is freed again.
    const int16_t failed = getStatus();
    // Freeing may overwrite the status, so the failure is read before it and put back after it;
    // the message and the refusal then name the call that failed.
    freeHandles();
    setStatus(failed);
    MlWriteMessageW(u"CV", 73, format, static_cast<int>(failed));
    return ControllerRefusal::refuse(1290, failed, status);
}

// readMeterRecord restores the signal pointer without its links; this makes them as setSignal
// does. A refused allocation puts the meter in error but keeps the signal, where setSignal would
// drop it.
void Meter::reconnectSignal()
{
    if (!isRealSignal(signal))
        return;
    linkSignal(signal, true);
    signal->lendUnitTo(range2);
    signal->fullScaleRange.conSetupChangeCB(this, &Meter::unit2ChangedCB);
    MStatus status;
    if (!allocate(&status))
        setInError(status);
}

void Meter::nameChanged()
{
    setTag(Text::format(Text::resource(5011), name_));
}

// ---- record ----

int Meter::isEqual(const VObject* other) const
{
    const Meter* o = cvCast<Meter>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMValidObject::isEqual(other) && o->meterNumber == meterNumber && o->runState == runState &&
           o->kind == kind && o->kindName == kindName && sameOrEqual(o->signal, signal) &&
           o->enabled == enabled && o->enabledList.isEqual(&enabledList) && o->range1.isEqual(&range1) &&
           o->range2.isEqual(&range2);
}

// The order must match readMeterRecord item by item. An image lacks the run state and both
// numbers, so it serves comparison and cannot be read back.
void Meter::writeMeterRecord(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMValidObject::putTo(archiver);
    // Whether the meter runs and what it reads are the stand's, not settings: an image
    // compared for changes leaves them out.
    const bool save = !archiver.isImage();
    archiver.putLong(meterNumber);
    if (save)
        archiver.putLong(runState);
    archiver.putObject(signal);
    archiver.putObject(&signalList);
    archiver.putObject(&range1);
    if (save)
        archiver.putObject(&value1Number);
    archiver.putObject(&range2);
    if (save)
        archiver.putObject(&value2Number);
    archiver.putLong(enabled);
    archiver.putObject(&enabledList);
    archiver.putObject(&name_);
}

bool Meter::readMeterRecord(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    // Archives of system version 2 and later may hold either record version, older ones only
    // version 1. Anything else is reported and the meter's own fields stay unread.
    const bool known = systemArchiveVersion >= 2 ? (version == 1 || version == 2) : version == 1;
    if (!known) {
        reportInvalidVersion(archiver, Meter::classInfo());
        return false;
    }
    // Keeps the lists from calling into a half-read meter; getFrom connects the callbacks again.
    disconnectCallbacks();
    meterNumber = static_cast<short>(archiver.getLong());
    // Only the low 16 bits count, taken as signed: a stored 65535 becomes -1.
    runState = static_cast<int16_t>(archiver.getLong() & 0xffff);
    // Version 1 has a number and a text here that the meter does not keep; they are read to bring
    // the archive to the signal.
    if (version == 1) {
        archiver.getLong();
        Text dropped;
        archiver.getObject(&dropped);
    }
    // Only a signal stored before the meters may stand here, named: anything else,
    // or a signal written in full, is refused without being made.
    signal = archiver.getReferenceAs<Signal>();
    whileUnlocked(signalList, [&] { archiver.getObject(&signalList); });
    archiver.getObject(&range1);
    // The number lets go of its range before it is read, and is then tied to this meter's own
    // range1.
    value1Number.releaseRange();
    archiver.getObject(&value1Number);
    value1Number.setRange(&range1);
    archiver.getObject(&range2);
    value2Number.releaseRange();
    archiver.getObject(&value2Number);
    value2Number.setRange(&range2);
    enabled = archiver.getLong();
    whileUnlocked(enabledList, [&] { archiver.getObject(&enabledList); });
    readCheckMark(archiver);
    value1 = value1Number.getValue();
    value2 = value2Number.getValue();
    setDefaultName(Text::format(Text::resource(5010), static_cast<long>(meterNumber)));
    nameChanged();
    // Puts the owner's current list in place of the one read, keeping the signal selected if it is
    // there. This takes the select callback away, so it must come before getFrom's
    // connectCallbacks.
    takeSignalList(signalList, signal);
    return true;
}

void Meter::putTo(VArchiver& archiver)
{
    writeMeterRecord(archiver);
}

void Meter::getFrom(VArchiver& archiver)
{
    if (readMeterRecord(archiver)) {
        // A None meter holds no signal links.
        enabledList.lock(1);
    }
    connectCallbacks();
}
