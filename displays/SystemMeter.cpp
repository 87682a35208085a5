/*
 * Keeps one meter and exchanges it for one of another class when the operator picks another type.
 * A pick travels from typeChangedCB into the inherited pickType; replaceHeld builds the successor
 * and hands the followers over, and announceReplaced fires the callbacks of those connected. Names
 * are the link between list and classes: buildTypeList writes them, and typeNumberOf turns them
 * back into a kind for createMeter.
 */
#include "displays/SystemMeter.h"

#include "core/system/RepairNotice.h"
#include "displays/Meter.h"
#include "displays/PeakValleyMeter.h"
#include "displays/RMaxMinMeter.h"
#include "displays/SpanMeanMeter.h"
#include "displays/TimedMeter.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SystemMeter, KRMSysObject)

namespace {
// Kind 3 reads resource 5003, the same text SpanMeanMeter stores as its kindName. The list
// selection and typeNumberOf both rely on that match.
Text kindName(int kind)
{
    return Text::resource(5000 + kind);
}
} // namespace

SystemMeter::SystemMeter() = default;

SystemMeter::SystemMeter(System* owner, int type, short number) : KRMSysObject(owner, nullptr)
{
    heldMeter = createMeter(type, number);
    buildTypeList();
    connectTypeCB();
}

SystemMeter::~SystemMeter()
{
    // The select callback goes before the meter, so a late pick cannot reach a slot that has
    // already given its meter up.
    setDeletingFlag();
    typeList.lock(0);
    typeList.clearSelectCB();
    deleteHeld();
    freeTypeChoices();
}

void SystemMeter::deleteHeld()
{
    if (Meter* held = heldMeter) {
        // Cleared before the deletion, so whoever asks the slot for its meter meanwhile gets null
        // and not a dying object.
        heldMeter = nullptr;
        releaseCharge(held);
        held->deleteSelf();
    }
}

KRMSysObject* SystemMeter::getHeldObject() const
{
    return heldMeter;
}

Meter* SystemMeter::createMeter(int type, short number)
{
    switch (type) {
    case Meter::KindTimed:
        return new TimedMeter(owner_, number);
    case Meter::KindPeakValley:
        return new PeakValleyMeter(owner_, number);
    case Meter::KindSpanMean:
        return new SpanMeanMeter(owner_, number);
    case Meter::KindRunningMaxMin:
        return new RMaxMinMeter(owner_, number);
    default:
        // KindNone and numbers without a case yield a plain Meter, not null.
        return new Meter(owner_, number);
    }
}

int SystemMeter::typeNumberOf(const Text& name)
{
    // Needs the kinds to be consecutive. A new kind also needs a name at 5000 plus its number and
    // a case in createMeter; a name not found counts as KindNone.
    for (int kind = Meter::KindNone; kind <= Meter::KindRunningMaxMin; ++kind)
        if (kindName(kind) == name)
            return kind;
    return Meter::KindNone;
}

void SystemMeter::buildTypeList()
{
    auto list = std::make_unique<GenList>();
    for (int kind = Meter::KindNone; kind <= Meter::KindRunningMaxMin; ++kind)
        list->addItem(kindName(kind), nullptr);
    typeChoices_.show(typeList, std::move(list), [&](GenList& l) {
        typeList.setList(&l, heldMeter ? heldMeter->kindName : kindName(Meter::KindNone));
    });
}

void SystemMeter::freeTypeChoices()
{
    typeChoices_.release(typeList);
}

void SystemMeter::connectTypeCB()
{
    // The lock is lifted only for setting the callback and then restored, so a locked list stays
    // locked.
    const int locked = typeList.isLocked();
    typeList.lock(0);
    typeList.setSelectCB(this, &SystemMeter::typeChangedCB);
    typeList.lock(locked);
}

int SystemMeter::typeChangedCB(ListItem& item, MStatus* status)
{
    return pickType(item, status);
}

Text SystemMeter::getHeldTypeName() const
{
    return heldMeter ? heldMeter->kindName : Text();
}

int SystemMeter::replaceHeld(const Text& typeName, MStatus*)
{
    Meter* old = heldMeter;
    // Needs a held meter, because the successor takes over its number. heldMeter already names the
    // new meter when handOver runs; the old one is not deleted here.
    heldMeter = createMeter(typeNumberOf(typeName), old->meterNumber);
    // The followers take the new meter while the old one still exists.
    handOver(old, heldMeter);
    return 1;
}

void SystemMeter::announceReplaced(KRMSysObject*)
{
    fireMeterReplaced(heldMeter);
}

Callback* SystemMeter::conMeterReplacedCB(const Callback& cb)
{
    return meterReplacedList.add(cb);
}

void SystemMeter::disconMeterReplacedCB(const Callback& cb)
{
    meterReplacedList.disconnect(cb);
}

void SystemMeter::fireMeterReplaced(Meter* meter)
{
    meterReplacedList.fire(meter);
    dispatchSetupChanges();
}

int SystemMeter::getErrorStatus(MStatus* out)
{
    MStatus why;
    // An error of the held meter is answered by resetting the type list to row 0, the KindNone
    // entry, with the reason as notice. The slot itself reports success either way.
    if (heldMeter && !heldMeter->getErrorStatus(&why))
        resetAfterLoad(typeList, 0, RepairNotice::refusal(why));
    if (out)
        out->clear();
    return 1;
}

int SystemMeter::isEqual(const VObject* other) const
{
    const SystemMeter* o = cvCast<SystemMeter>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->heldMeter, heldMeter);
}

void SystemMeter::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMSysObject::putTo(archiver);
    archiver.putObject(heldMeter);
}

void SystemMeter::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    // Version 2 records, which no longer carry the type choice, are accepted only in system
    // archives of version 2 or later. An unknown version leaves the present meter in place.
    const bool known = systemArchiveVersion >= 2 ? (version == 1 || version == 2) : version == 1;
    if (known) {
        deleteHeld();
        Meter* read = archiver.getObjectAs<Meter>();
        heldMeter = read && takeCharge(read) ? read : nullptr;
        if (version == 1) {
            // The stored type choice is read and dropped: the list is built afresh.
            OneOfList stored;
            archiver.getObject(&stored);
        }
    } else {
        reportInvalidVersion(archiver, SystemMeter::classInfo());
    }
    buildTypeList();
    connectTypeCB();
}
