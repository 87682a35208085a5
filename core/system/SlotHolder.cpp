/*
 * Exchanges the object in a slot, either on a type pick or as a repair after a load. Both routes
 * reach the holder's own `replaceHeld`, which calls `handOver` to move the followers before the
 * old object is deleted. The base `replaceHeld` refuses each change.
 */
#include "core/system/SlotHolder.h"

#include "core/objects/KRMSysObject.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "platform/parameters/ListItem.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/OneOfList.h"

#include <vector>

Text SlotHolder::getHeldTypeName() const
{
    return {};
}

int SlotHolder::pickType(ListItem& item, MStatus* status)
{
    if (!getHeldObject())
        return 0;
    if (getHeldTypeName() == item.getName()) {
        if (status)
            status->clear();
        return 1;
    }
    // On refusal the status stays as `replaceHeld` left it.
    if (!replaceHeld(item.getName(), status))
        return 0;
    if (status)
        status->clear();
    return 1;
}

int SlotHolder::replaceHeld(const Text&, MStatus*)
{
    return 0;
}

void SlotHolder::handOver(KRMSysObject* old, KRMSysObject* now)
{
    // With `now` null, the old object still leads to the System, so its followers can let go.
    System* system = now ? now->getOwner() : old ? old->getOwner() : nullptr;
    if (system)
        system->followSlotObject(old, now);
    announceReplaced(now);
    if (old) {
        KRMObject::releaseCharge(old);
        old->deleteSelf();
    }
}

void SlotHolder::announceReplaced(KRMSysObject*) {}

int SlotHolder::resetAfterLoad(OneOfList& choice, int index, const Text& why)
{
    KRMSysObject* old = getHeldObject();
    if (!old || index < 0 || index >= choice.getCount())
        return 0;
    // Names are copied now because the replacement deletes `old`, and its user list with it.
    const Text name = old->getName();
    const Text type = choice.getItemNameAt(index);
    std::vector<Text> users;
    const GenList& used = old->getUsers();
    for (int i = 0; i < used.getCount(); ++i)
        if (const auto* user = dynamic_cast<const KRMSysObject*>(used.getItemAt(i)))
            users.push_back(user->getName());
    MStatus scratch;
    // The object the controller refused gives way whatever its way out answers.
    resettingAfterLoad_ = true;
    // Selecting the type already held would end in `pickType`, which keeps the refused object and
    // returns 1, so `replaceHeld` is called directly.
    const int replaced = getHeldTypeName() == type ? replaceHeld(type, &scratch) : choice.setSelectedIndex(index, &scratch);
    resettingAfterLoad_ = false;
    if (!replaced)
        return 0;
    RepairNotice::add(name, why + Text(u"; it was set to ") + type + Text(u"."));
    for (const Text& user : users)
        RepairNotice::add(user, Text(u"it used ") + name + Text(u", which was reset; it no longer does."));
    return 1;
}
