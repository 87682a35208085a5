/*
 * Keeps one action object per slot together with the list of type names the slot can be switched
 * to. A selection enters through typeChangedCB and is passed to pickType. The replacing itself is
 * done in replaceHeld, which builds the new action before giving up the old one, so a refused type
 * leaves the slot unchanged. The type list is derived data: it is not written to the archive but
 * rebuilt from the held action after reading, so heldAction has to be set before buildTypeList
 * runs.
 */
#include "outputs/actions/SystemAction.h"

#include "core/objects/ControllerRefusal.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/ActionHydInterlock.h"
#include "outputs/actions/ActionHydOff.h"
#include "outputs/actions/ActionIndicate.h"
#include "outputs/actions/ActionOff.h"
#include "outputs/actions/ActionRamp.h"
#include "platform/winkit/VArchiver.h"

namespace {
constexpr long kTypeRefused = 1421; // "Error in setting the action type"
} // namespace

CV_REGISTER(SystemAction, KRMSysObject)

namespace {
Text typeName(int type)
{
    // The text resources of the type names lie in kind order from 6000, so kind 2 is named by text
    // 6002.
    return Text::resource(6000 + type);
}
} // namespace

SystemAction::SystemAction() = default;

SystemAction::SystemAction(System* owner, int type, short number, const Text* name) : KRMSysObject(owner, nullptr)
{
    // The action comes first, because buildTypeList asks it for the name to select.
    heldAction = createAction(type, number, name);
    buildTypeList(type);
    connectTypeCB();
}

SystemAction::~SystemAction()
{
    setDeletingFlag();
    typeList.lock(0);
    typeList.clearSelectCB();
    deleteHeld();
    freeTypeChoices();
}

void SystemAction::deleteHeld()
{
    if (Action* held = heldAction) {
        // The field is emptied before the object goes, so getHeldObject returns null to anything
        // that asks during the deletion.
        heldAction = nullptr;
        releaseCharge(held);
        held->deleteSelf();
    }
}

KRMSysObject* SystemAction::getHeldObject() const
{
    return heldAction;
}

Action* SystemAction::createAction(int type, short number, const Text* name)
{
    switch (type) {
    case Action::KindOff:
        return new ActionOff(owner_, number, name);
    case Action::KindIndicate:
        return new ActionIndicate(owner_, number, name);
    case Action::KindHydOff:
        return new ActionHydOff(owner_, number, name);
    case Action::KindInterlock:
        return new ActionHydInterlock(owner_, number, name);
    case Action::KindHold:
        return new ActionHold(owner_, number, name);
    case Action::KindRamp:
        return new ActionRamp(owner_, number, name);
    default:
        // KindNone and every number without a case of its own end here, so the result is never
        // null.
        return new Action(owner_, number, name);
    }
}

void SystemAction::buildTypeList(int type)
{
    auto list = std::make_unique<GenList>();
    // The range test relies on the fixed kinds being numbered without gaps from KindOff to
    // KindInterlock. Such a slot gets a single entry, while KindRamp, for example, leads to the
    // three entries None, Hold and Ramp.
    if (type >= Action::KindOff && type <= Action::KindInterlock) {
        list->addItem(typeName(type), nullptr);
    } else {
        for (int kind : {Action::KindNone, Action::KindHold, Action::KindRamp})
            list->addItem(typeName(kind), nullptr);
    }
    const Text chosen = heldAction ? heldAction->getKindName() : typeName(Action::KindNone);
    typeChoices_.show(typeList, std::move(list), [&](GenList& l) {
        // A name that is not among the entries is not passed on as a selection. The entries carry
        // no object, so the name alone identifies a type.
        if (l.getIndexOfName(chosen) >= 0)
            typeList.setList(&l, chosen);
        else
            typeList.setList(&l);
    });
}

void SystemAction::freeTypeChoices()
{
    typeChoices_.release(typeList);
}

void SystemAction::connectTypeCB()
{
    // The lock is lifted only while the callback is set, and the slot gets back the state it had.
    int locked = typeList.isLocked();
    typeList.lock(0);
    typeList.setSelectCB(this, &SystemAction::typeChangedCB);
    typeList.lock(locked);
}

int SystemAction::typeNumberOf(const Text& name)
{
    // Goes through the kinds in number order and compares the displayed names, so the kinds must
    // be contiguous and their texts distinct. An unknown name yields KindNone, for which
    // createAction makes a plain Action.
    for (int i = Action::KindNone; i <= Action::KindRamp; ++i)
        if (typeName(i) == name)
            return i;
    return Action::KindNone;
}

int SystemAction::typeChangedCB(ListItem& item, MStatus* status)
{
    return pickType(item, status);
}

Text SystemAction::getHeldTypeName() const
{
    return heldAction ? heldAction->getKindName() : Text();
}

int SystemAction::replaceHeld(const Text& typeName, MStatus* status)
{
    // Needs a held action, since its name and number are read at once for the new one. Until the
    // refusal test has passed, heldAction still points to the old action, so a refusal needs no
    // undoing in the slot.
    Action* old = heldAction;
    const Text oldName = old->getName();
    Action* made = createAction(typeNumberOf(typeName), old->getActionNumber(), &oldName);
    // A type the controller refused: the slot keeps the action the controller performs.
    if (const int16_t refused = made->typeRefusal()) {
        made->deleteSelf();
        old->resendType();
        return ControllerRefusal::refuse(kTypeRefused, refused, status);
    }
    // Must be set before the followers are told: announceReplaced ignores its argument and reports
    // heldAction.
    heldAction = made;
    // The followers see the new action while the old one still exists.
    handOver(old, heldAction);
    return 1;
}

void SystemAction::announceReplaced(KRMSysObject*)
{
    fireActionReplaced(heldAction);
}

Callback* SystemAction::conActionReplacedCB(const Callback& cb)
{
    return actionReplacedList.add(cb);
}

void SystemAction::disconActionReplacedCB(const Callback& cb)
{
    actionReplacedList.disconnect(cb);
}

int SystemAction::fireActionReplaced(Action* action)
{
    actionReplacedList.fire(action);
    dispatchSetupChanges();
    return 1;
}

int SystemAction::getErrorStatus(MStatus* out)
{
    // The held action's error is caught in a local status and answered by resetting the type list
    // to entry 0. The caller therefore gets 1 and a cleared status even when the action was in
    // error.
    MStatus why;
    if (heldAction && !heldAction->getErrorStatus(&why))
        resetAfterLoad(typeList, 0, RepairNotice::refusal(why));
    if (out)
        out->clear();
    return 1;
}

void SystemAction::putTo(VArchiver& archiver)
{
    // Version 2 has no type choice in the record. The order written here must match the order
    // getFrom reads.
    archiver.putLong(2);
    KRMSysObject::putTo(archiver);
    archiver.putObject(heldAction);
    archiver.putObject(&name_);
}

void SystemAction::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    // A version 2 record counts only in an archive of version 2 or later. With
    // systemArchiveVersion 1 it is reported as invalid and the held action stays.
    if (version == 2 && systemArchiveVersion < 2)
        reportInvalidVersion(archiver, SystemAction::classInfo());
    else if (version == 1 || version == 2) {
        deleteHeld();
        Action* read = archiver.getObjectAs<Action>();
        // An object that takeCharge does not accept is not kept, and the slot is then empty.
        heldAction = read && takeCharge(read) ? read : nullptr;
        if (version == 1) {
            // The stored type choice is read and dropped: the choices are built afresh.
            OneOfList stored;
            // Reading it is still necessary, because it moves the archive on to the data that
            // follows.
            archiver.getObject(&stored);
            if (GenList* old = stored.getList(); old && takeCharge(old)) {
                // The list is detached before it is deleted, so that the temporary choice does not
                // end its life pointing to a deleted list.
                stored.releaseList();
                releaseCharge(old);
                delete old;
            }
        }
    } else {
        reportInvalidVersion(archiver, SystemAction::classInfo());
    }
    // Runs after an invalid version too, so the choices always match the action actually held, or
    // KindNone for an empty slot.
    buildTypeList(heldAction ? static_cast<int>(heldAction->getKind()) : static_cast<int>(Action::KindNone));
    connectTypeCB();
    readCheckMark(archiver);
}

int SystemAction::isEqual(const VObject* other) const
{
    const SystemAction* o = cvCast<SystemAction>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->heldAction, heldAction) && o->typeList.isEqual(&typeList);
}
