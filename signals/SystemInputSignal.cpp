/*
 * Keeps an input slot's held signal, its list of offered types and its followers in step. A change
 * of type makes a new signal in replaceHeld(), hands over from the old one and then fires the
 * replaced callbacks. Loading takes the signal from the archive and builds the type list anew;
 * getErrorStatus() later checks the signal against the cards present and turns it to None if it
 * does not fit. The select callback belongs to the operator's picks, so it is connected after the
 * list is filled and taken off while its items are edited.
 */
#include "signals/SystemInputSignal.h"

#include "core/system/Firmware.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/winkit/VArchiver.h"
#include "signals/ACInput.h"
#include "signals/AccelCompDCInput.h"
#include "signals/AccelCompExtInput.h"
#include "signals/CalculatedInput.h"
#include "signals/DCInput.h"
#include "signals/ExternalInput.h"
#include "signals/InputSignal.h"

CV_REGISTER(SystemInputSignal, KRMSysObject)

namespace {
// The type number is the offset into the strings: TypeDC, 2, gives string 3002.
Text typeName(int type)
{
    return Text::resource(3000 + type);
}

// Whether the slot is one of the channels of the acceleration-compensation card.
bool isAccelSlot(System* owner, short slot)
{
    // Without an owner or its firmware the answer is no, and createSignal() then makes the plain
    // class.
    return owner && owner->firmware && owner->firmware->isAccelChannel(slot);
}
} // namespace

SystemInputSignal::SystemInputSignal() = default;

SystemInputSignal::SystemInputSignal(System* owner, int type, short slot, const Text* name, const Text* dimension,
                                     const Text* label)
    : KRMSysObject(owner, nullptr)
{
    // The signal must exist before the list is built, because buildTypeList() selects the held
    // signal's type name.
    heldSignal = createSignal(type, slot, name, dimension, label);
    buildTypeList(slot);
    connectTypeCB();
}

SystemInputSignal::~SystemInputSignal()
{
    setDeletingFlag();
    // The list is unlocked to change its callback, as in connectTypeCB(). The callback goes before
    // the held signal does, so the list cannot call into a holder that is being taken down.
    typeList.lock(0);
    typeList.clearSelectCB();
    deleteHeld();
    freeTypeChoices();
}

void SystemInputSignal::deleteHeld()
{
    if (InputSignal* held = heldSignal) {
        // Cleared first, so that code reached during the deletion does not find the old signal
        // through getHeldSignal().
        heldSignal = nullptr;
        releaseCharge(held);
        held->deleteSelf();
    }
}

KRMSysObject* SystemInputSignal::getHeldObject() const
{
    return heldSignal;
}

InputSignal* SystemInputSignal::createSignal(int type, short slot, const Text* name, const Text* dimension,
                                             const Text* label)
{
    switch (type) {
    case TypeAC:
        return new ACInput(owner_, slot, name, dimension, label, 0.0f, 0.0f, 0);
    case TypeDC:
        if (isAccelSlot(owner_, slot))
            return new AccelCompDCInput(owner_, slot, name, dimension, label, 0.0f, 0.0f, 0);
        return new DCInput(owner_, slot, name, dimension, label, 0.0f, 0.0f, 0);
    case TypeCalculation:
        return new CalculatedInput(owner_, slot, name, dimension, label);
    case TypeExternal:
        if (isAccelSlot(owner_, slot))
            return new AccelCompExtInput(owner_, slot, name, dimension, label, 0.0f, 0.0f, 0);
        return new ExternalInput(owner_, slot, name, dimension, label, 0.0f, 0.0f, 0);
    default:
        // None, and the kinds whose classes this slot does not make.
        return new InputSignal(owner_, slot, name, dimension, label);
    }
}

void SystemInputSignal::buildTypeList(short slot)
{
    // The limits decide the offer beside None. With 16 hardware inputs in a simulation mode, slot
    // 5 gets AC and DC, slot 10 gets AC, DC and External, slot 15 only External and slot 17 only
    // Calculation.
    const int h = owner_ ? owner_->numHardwareInputs : 0;
    auto list = std::make_unique<GenList>();
    list->addItem(typeName(TypeNone), nullptr);
    if (slot <= 14) {
        if (programRunMode == RealController) {
            // On the real controller a conditioner type is offered only if its card is in the
            // slot; with neither card, or no firmware to ask, both are left out.
            const int card = owner_ && owner_->firmware ? owner_->firmware->getSlotType(slot) : 0;
            if (card == 1)
                list->addItem(typeName(TypeAC), nullptr);
            else if (card == 2)
                list->addItem(typeName(TypeDC), nullptr);
        } else {
            list->addItem(typeName(TypeAC), nullptr);
            list->addItem(typeName(TypeDC), nullptr);
        }
    }
    if (slot >= 7 && slot <= h)
        list->addItem(typeName(TypeExternal), nullptr);
    if (slot > h)
        list->addItem(typeName(TypeCalculation), nullptr);

    // Filling the list is not a pick of the operator's.
    const Text chosen = heldSignal ? heldSignal->typeName : typeName(TypeNone);
    typeChoices_.show(typeList, std::move(list), [&](GenList& l) {
        // The held type may be absent from the offer, for instance an AC input in a slot that now
        // has a DC card; the list is then set without naming a choice.
        if (l.getIndexOfName(chosen) >= 0)
            typeList.setList(&l, chosen);
        else
            typeList.setList(&l);
    });
}

void SystemInputSignal::freeTypeChoices()
{
    typeChoices_.release(typeList);
}

void SystemInputSignal::connectTypeCB()
{
    // The lock state is put back afterwards, so connecting the callback does not open a list that
    // was locked.
    int locked = typeList.isLocked();
    typeList.lock(0);
    typeList.setSelectCB(this, &SystemInputSignal::typeChangedCB);
    typeList.lock(locked);
}

int SystemInputSignal::typeNumberOf(const Text& name)
{
    for (int i = 0; i <= TypeTime; ++i)
        if (typeName(i) == name)
            return i;
    // An unknown name counts as None, for which createSignal() makes a plain InputSignal.
    return TypeNone;
}

int SystemInputSignal::typeChangedCB(ListItem& item, MStatus* status)
{
    return pickType(item, status);
}

Text SystemInputSignal::getHeldTypeName() const
{
    return heldSignal ? heldSignal->typeName : Text();
}

int SystemInputSignal::replaceHeld(const Text& typeName, MStatus* status)
{
    // A refusal by canDelete() leaves the slot as it was. Otherwise the new signal takes over the
    // number, name and dimension of the old one, but not its label.
    if (!heldSignal->canDelete(status))
        return 0;
    InputSignal* old = heldSignal;
    const Text oldName = old->getName();
    const Text oldDimension = old->dimensionName;
    heldSignal = createSignal(typeNumberOf(typeName), old->index, &oldName, &oldDimension, nullptr);
    // The followers see the new signal while the old one still exists.
    handOver(old, heldSignal);
    return 1;
}

void SystemInputSignal::announceReplaced(KRMSysObject*)
{
    // The argument is not needed: replaceHeld() has already put the new signal into heldSignal.
    fireSignalReplaced(heldSignal);
}

Callback* SystemInputSignal::conSignalReplacedCB(const Callback& cb)
{
    return signalReplacedList.add(cb);
}

void SystemInputSignal::disconSignalReplacedCB(const Callback& cb)
{
    signalReplacedList.disconnect(cb);
}

int SystemInputSignal::fireSignalReplaced(InputSignal* signal)
{
    signalReplacedList.fire(signal);
    dispatchSetupChanges();
    return 1;
}

void SystemInputSignal::offerType(int type, bool offered)
{
    // Adds a name only if it is missing and removes it only if it is there, so repeated calls make
    // no duplicates.
    GenList* list = typeChoices_.get();
    if (!list)
        return;
    const Text name = typeName(type);
    const int at = list->getIndexOfName(name);
    if (offered && at < 0)
        list->addItem(name, nullptr);
    else if (!offered && at >= 0)
        list->removeItemAt(at);
}

namespace {
// Why an input read from a file gives way: a sensor the database does not hold (any
// more, or left out for a value out of reason, or no database at all) is the sensor
// file's doing, told with the file and what is wrong there; anything else is the
// controller's refusal of the input's settings.
Text loadRefusal(const MStatus& why)
{
    if (why.getNumber() != 1234)
        return RepairNotice::refusal(why);
    std::u16string text = why.displayText().str();
    // Line breaks become ": " so that the reason fits into the brackets on one line: "a", break,
    // "b" reads "a: b".
    for (std::size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', at))
        text.replace(at, 1, u": ");
    return Text(u"its sensor could not be taken (") + Text(text) + Text(u")");
}
} // namespace

// The result is 1 and a cleared status in every case: an input that cannot stay is reset to None
// with a notice instead of failing the load.
int SystemInputSignal::getErrorStatus(MStatus* out)
{
    MStatus scratch;
    if (heldSignal) {
        if (programRunMode == RealController) {
            const int card = owner_ && owner_->firmware ? owner_->firmware->getSlotType(heldSignal->index) : 0;
            const long code = heldSignal->typeCode;
            // A conditioned input needs the card of its kind in its slot.
            const bool conditioned = code == TypeAC || code == TypeDC;
            // An input turned to None is named to the operator with the reason (the
            // configuration reader shows the notices of one file together).
            if (conditioned && card != code)
                resetAfterLoad(typeList, 0,
                               Text(code == TypeAC ? u"its slot holds no AC conditioner card"
                                                   : u"its slot holds no DC conditioner card"));
            // The pointer is read again because the reset above may have replaced the signal.
            if (heldSignal && !heldSignal->getErrorStatus(&scratch))
                resetAfterLoad(typeList, 0, loadRefusal(scratch));
            int locked = typeList.isLocked();
            typeList.lock(0);
            // Without its callback the list can be edited without the edit passing for a pick.
            // connectTypeCB() puts the callback back.
            typeList.clearSelectCB();
            if (heldSignal && heldSignal->index <= 14) {
                // If the slot's card is now DC instead of AC, AC leaves the list and DC joins it.
                // Slots above 14 are skipped, as buildTypeList() gives them no conditioner types.
                offerType(TypeAC, card == 1);
                offerType(TypeDC, card == 2);
            }
            connectTypeCB();
            typeList.lock(locked);
        } else if (!heldSignal->getErrorStatus(&scratch)) {
            resetAfterLoad(typeList, 0, loadRefusal(scratch));
        }
    }
    if (out)
        out->clear();
    return 1;
}

void SystemInputSignal::putTo(VArchiver& archiver)
{
    // Version 2 stores no type list; getFrom() still accepts version 1, which has one between the
    // signal and the closing name.
    archiver.putLong(2);
    KRMSysObject::putTo(archiver);
    archiver.putObject(heldSignal);
    archiver.putObject(&name_);
}

void SystemInputSignal::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version == 1 || version == 2) {
        deleteHeld();
        InputSignal* read = archiver.getObjectAs<InputSignal>();
        heldSignal = read && takeCharge(read) ? read : nullptr;
        if (version == 1) {
            // The stored type list is read and dropped: the list is built afresh.
            OneOfList stored;
            archiver.getObject(&stored);
            if (GenList* old = stored.getList(); old && takeCharge(old)) {
                // The local list holder must let go before the deletion, or it would be left with
                // a pointer to a deleted list.
                stored.releaseList();
                releaseCharge(old);
                delete old;
            }
        }
    } else {
        reportInvalidVersion(archiver, SystemInputSignal::classInfo());
    }
    // Done for an invalid version too, so the slot has a list in any case; without a signal it is
    // built for slot 0.
    buildTypeList(heldSignal ? heldSignal->index : 0);
    connectTypeCB();
    readCheckMark(archiver);
}

int SystemInputSignal::isEqual(const VObject* other) const
{
    const SystemInputSignal* o = cvCast<SystemInputSignal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->heldSignal, heldSignal) && o->typeList.isEqual(&typeList);
}
