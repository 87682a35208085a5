/*
 * Keeps a list item and an Entry at the same index for each slot: the item carries the name, the
 * Entry refers to the slot and its held object. rebuild() matches both to the slots after follow()
 * or a list change, while a rename or replacement updates items in place. The references do not
 * own, so the going of the slots' list or of a held object is handled through onGone().
 */
#include "editors/control/HeldNameList.h"

#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/ObjectRef.h"

// One slot and the object it holds, each named without being owned.
struct HeldNameList::Entry
{
    ObjectRef<Parameter> slot;
    ObjectRef<KRMSysObject> held;
};

namespace {
KRMSysObject* heldBy(VObject* slot)
{
    // A slot that is no SlotHolder yields null and is offered under its name in the slots' own
    // list.
    const auto* holder = dynamic_cast<const SlotHolder*>(slot);
    return holder ? holder->getHeldObject() : nullptr;
}
} // namespace

HeldNameList::HeldNameList() : slots_(std::make_unique<Entry>())
{
    setCaseSensitive(0);
    // The slots' list going takes every entry with it.
    slots_->slot.onGone([this] {
        letGo();
        removeAll();
    });
}

HeldNameList::~HeldNameList()
{
    // Set first, so the onGone() handlers of the entries do not start watching again during
    // teardown.
    setDeletingFlag();
    if (GenList* slots = followedSlots())
        slots->disconListChangeCB(this, &HeldNameList::slotsChanged);
    letGo();
}

GenList* HeldNameList::followedSlots() const
{
    return dynamic_cast<GenList*>(slots_->slot.get());
}

void HeldNameList::follow(GenList* slots)
{
    if (GenList* old = followedSlots(); old && old != slots)
        old->disconListChangeCB(this, &HeldNameList::slotsChanged);
    if (slots && slots != followedSlots())
        slots->conListChangeCB(this, &HeldNameList::slotsChanged);
    slots_->slot = slots;
    rebuild();
}

int HeldNameList::slotsChanged(GenList&, MStatus* status)
{
    rebuild();
    if (status)
        status->clear();
    return 1;
}

void HeldNameList::letGo()
{
    for (const std::unique_ptr<Entry>& e : entries_)
        if (e->held)
            e->held->disconNameChangeCB(KRMSysObject::NameChangeCB(this, &HeldNameList::heldRenamed));
    entries_.clear();
}

void HeldNameList::rebuild()
{
    // watchHeld() connects afresh below, so without this a kept object would be connected twice.
    letGo();
    GenList* slots = followedSlots();
    const int count = slots && !isDeleting() ? slots->getCount() : 0;
    // The entries in place: a choice over this list keeps the slot it selected.
    while (getCount() > count)
        removeItemAt(getCount() - 1);
    for (int i = 0; i < count; ++i) {
        VObject* slot = slots->getItemAt(i);
        KRMSysObject* held = heldBy(slot);
        const Text name = held ? held->getName() : slots->getItemNameAt(i);
        if (i < getCount())
            replaceItemAt(i, name, slot);
        else
            addItem(name, slot);
        auto entry = std::make_unique<Entry>();
        entry->slot = dynamic_cast<Parameter*>(slot);
        // The object that takes the slot's place is there as the one it held goes.
        const auto index = static_cast<std::size_t>(i);
        entry->held.onGone([this, index] {
            if (index < entries_.size() && !isDeleting())
                watchHeld(index);
        });
        // The entry must be in the vector before watchHeld() looks it up by index.
        entries_.push_back(std::move(entry));
        watchHeld(index);
    }
}

void HeldNameList::watchHeld(std::size_t index)
{
    Entry& e = *entries_[index];
    // With no object to watch, the item keeps the name it has.
    KRMSysObject* held = e.slot && !e.slot->isDeleting() ? heldBy(e.slot.get()) : nullptr;
    e.held = held;
    if (!e.held)
        return;
    e.held->conNameChangeCB(KRMSysObject::NameChangeCB(this, &HeldNameList::heldRenamed));
    renameItemAt(static_cast<int>(index), e.held->getName());
}

int HeldNameList::heldRenamed(KRMSysObject& held, MStatus* status)
{
    // The loop does not stop at a match, so an object held by two slots has both items renamed.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->held.get() == &held)
            renameItemAt(static_cast<int>(i), held.getName());
    if (status)
        status->clear();
    return 1;
}
