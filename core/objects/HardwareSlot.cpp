/*
 * Holds what the slots share: which bus has taken the slot, which signal is selected, and the
 * owned list of signals to choose from. A bus first claims the slot with attachAnalogBus;
 * selectAnalogSignal then turns the chosen name into an index and lets the virtual
 * validateAnalogSignal accept or refuse it. detachAnalogBus frees the slot again but leaves the
 * selected name and index as they were.
 */
#include "core/objects/HardwareSlot.h"

#include "core/system/System.h"
#include "platform/parameters/ListItem.h"

CV_REGISTER(HardwareSlot, KRMSysObject)

void HardwareSlot::ReleaseCharge::operator()(GenList* list) const
{
    // The charge taken with the list is given up first, while the pointer is still valid.
    KRMObject::releaseCharge(list);
    delete list;
}

HardwareSlot::HardwareSlot()
{
    initDefaults();
}

HardwareSlot::HardwareSlot(System* owner, short slotNumber, const Text& name)
    : KRMSysObject(owner, &name), slotNumber_(slotNumber)
{
    initDefaults();
}

HardwareSlot::HardwareSlot(int, System* owner, short slotNumber, const Text& name)
    : HardwareSlot(owner, slotNumber, name)
{
}

HardwareSlot::~HardwareSlot()
{
    setDeletingFlag();
    signalChoice_.reset();
}

// Leaves slotNumber_ alone, because the constructor has already set it when this runs.
void HardwareSlot::initDefaults()
{
    signalChoice_.reset();
    selectedName_.clear();
    busInUse_ = 0;
    busNumber_ = -1;
    selectedIndex_ = -1;
}

void HardwareSlot::setSignalChoice(std::unique_ptr<GenList> choice)
{
    // Ownership moves by raw pointer, since the member's deleter type differs from the argument's.
    signalChoice_.reset(choice.release());
    KRMObject::takeCharge(signalChoice_.get());
}

KRMSysObject* HardwareSlot::getNoneObject()
{
    return owner_ ? owner_->disconnectSlot : nullptr;
}

int HardwareSlot::attachAnalogBus(short bus, MStatus* status)
{
    // Tested before the in-use check, so asking again for the bus already held succeeds even while
    // routing. From bus 1, a claim for bus 2 moves the slot if busInUse_ is 0; otherwise it is
    // refused with 1271 and the slot stays on bus 1.
    if (bus == busNumber_) {
        if (status)
            status->clear();
        return 1;
    }
    if (busInUse_) {
        MStatus::handleIt(MStatus(kSignalInUse), status);
        return 0;
    }
    busNumber_ = bus;
    if (status)
        status->clear();
    return 1;
}

int HardwareSlot::detachAnalogBus(MStatus* status)
{
    busInUse_ = 0;
    busNumber_ = -1;
    if (status)
        status->clear();
    return 1;
}

int HardwareSlot::validateAnalogSignal(short, MStatus* status)
{
    MStatus::handleIt(MStatus(kInvalidSignal), status);
    return 0;
}

int HardwareSlot::selectAnalogSignal(ListItem& choice, MStatus* status)
{
    Text name = choice.getName();
    short index = static_cast<short>(signalChoice_ ? signalChoice_->getIndexOfName(name) : -1);
    // Without a choice list the index is -1. The name and index are stored only after acceptance,
    // so a refusal keeps the earlier selection.
    if (!validateAnalogSignal(index, status))
        return 0;
    selectedName_ = name;
    selectedIndex_ = index;
    if (status)
        status->clear();
    return 1;
}

int HardwareSlot::isEqual(const VObject* other) const
{
    const HardwareSlot* o = cvCast<HardwareSlot>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && o->slotNumber_ == slotNumber_ && o->busInUse_ == busInUse_ &&
           o->busNumber_ == busNumber_ && o->selectedIndex_ == selectedIndex_ &&
           KRMObject::sameOrEqual(o->signalChoice_.get(), signalChoice_.get()) && o->selectedName_ == selectedName_;
}

void HardwareSlot::putTo(VArchiver& archiver)
{
    // The version goes ahead of the base record, and getFrom reads the fields in this same order.
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putLong(slotNumber_);
    archiver.putLong(busInUse_);
    archiver.putLong(busNumber_);
    archiver.putLong(selectedIndex_);
    archiver.putObject(signalChoice_.get());
    archiver.putObject(&selectedName_);
}

void HardwareSlot::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    // After an unknown version the slot's own fields are not read and keep their present values.
    if (version != 1) {
        KRMObject::reportInvalidVersion(archiver, HardwareSlot::classInfo());
        return;
    }
    slotNumber_ = static_cast<short>(archiver.getLong());
    busInUse_ = archiver.getLong() ? 1 : 0;
    busNumber_ = static_cast<short>(archiver.getLong());
    selectedIndex_ = static_cast<short>(archiver.getLong());
    // Only a list stands here: anything else is not made. Its items are names: an
    // object written in full among them would belong to nobody, and is not made.
    VObject* choice = nullptr;
    {
        const VArchiver::ReferenceZone zone(archiver, VObject::classInfo());
        choice = archiver.getObjectOf(GenList::classInfo());
    }
    signalChoice_.reset();
    // The slot owns its signal choice; one that another slot already owns (a damaged
    // file) is not taken.
    if (auto* list = cvCast<GenList>(choice); list && KRMObject::takeCharge(list))
        signalChoice_.reset(list);
    archiver.getObject(&selectedName_);
}
