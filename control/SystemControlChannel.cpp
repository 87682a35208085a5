/*
 * Owns one control channel and exchanges it when another type is picked, when a loaded channel
 * fails its check, or when an archive is read. A pick enters at typeChangedCB and goes to the
 * base's pickType; replaceHeld does the exchange and can still refuse it, while replaceChannel
 * exchanges without asking. heldChannel is the state they share, and it is set before followers
 * are told, because announceReplaced reports that member.
 */
#include "control/SystemControlChannel.h"

#include "control/ControlChannel.h"
#include "control/ControllerCtrlChan.h"
#include "core/objects/ControllerRefusal.h"
#include "core/system/RepairNotice.h"
#include "platform/winkit/VArchiver.h"

#include <vector>

CV_REGISTER(SystemControlChannel, KRMSysObject)

namespace {
Text typeName(int type)
{
    return Text::resource(7000 + type);
}
} // namespace

SystemControlChannel::SystemControlChannel() = default;

SystemControlChannel::SystemControlChannel(System* owner, int type, short number, const Text* name,
                                           const Text* label)
    : KRMSysObject(owner, nullptr)
{
    heldChannel = createChannel(type, number, name, label);
    buildTypeList();
    connectTypeCallback();
}

SystemControlChannel::~SystemControlChannel()
{
    // The select callback is cut before the channel goes, so that later work on the type choice
    // cannot reach typeChangedCB on a half-destroyed holder.
    setDeletingFlag();
    typeChoice.lock(0);
    typeChoice.clearSelectCB();
    deleteHeld();
    freeTypeChoices();
}

void SystemControlChannel::deleteHeld()
{
    if (ControlChannel* held = heldChannel) {
        // The member is cleared first, so that code running during deleteSelf gets null from
        // getHeldChannel and not a dying channel.
        heldChannel = nullptr;
        releaseCharge(held);
        held->deleteSelf();
    }
}

KRMSysObject* SystemControlChannel::getHeldObject() const
{
    return heldChannel;
}

ControlChannel* SystemControlChannel::createChannel(int type, short number, const Text* name, const Text* label)
{
    if (type == ControlChannel::TypeController)
        return new ControllerCtrlChan(owner_, number, ControlChannel::TypeController, name, label);
    return new ControlChannel(owner_, number, type, name, label);
}

void SystemControlChannel::buildTypeList()
{
    auto list = std::make_unique<GenList>();
    list->addItem(typeName(ControlChannel::TypeNone), nullptr);
    list->addItem(typeName(ControlChannel::TypeController), nullptr);
    // Filling the list is not a pick of the operator's.
    const int at = heldChannel ? list->getIndexOfName(heldChannel->typeName) : -1;
    // The move empties list, so the index had to be looked up above. With no held channel, or a
    // type name that is not in the list, entry 0 is selected.
    typeChoices_.show(typeChoice, std::move(list), [&](GenList& l) {
        typeChoice.setList(&l, at >= 0 ? at : 0);
    });
}

void SystemControlChannel::freeTypeChoices()
{
    typeChoices_.release(typeChoice);
}

void SystemControlChannel::connectTypeCallback()
{
    const int locked = typeChoice.isLocked();
    typeChoice.lock(0);
    typeChoice.setSelectCB(this, &SystemControlChannel::typeChangedCB);
    typeChoice.lock(locked);
}

int SystemControlChannel::typeNumberOf(const Text& name)
{
    // Compares the resource texts themselves: the text of string 7001 gives 1. An unknown name
    // ends as TypeNone.
    for (int i = ControlChannel::TypeNone; i <= ControlChannel::TypeCommander; ++i)
        if (typeName(i) == name)
            return i;
    return ControlChannel::TypeNone;
}

// Does not ask canDelete or check for a refusal by the controller, so it serves an empty slot and
// the repair after loading. An empty slot gives the new channel number 0 and no name.
void SystemControlChannel::replaceChannel(int type)
{
    ControlChannel* old = heldChannel;
    const Text oldName = old ? old->getName() : Text();
    const short number = old ? old->channelNumber : 0;
    // The new channel is built while the old one still exists; its label is empty.
    heldChannel = createChannel(type, number, old ? &oldName : nullptr, nullptr);
    handOver(old, heldChannel);
}

int SystemControlChannel::typeChangedCB(ListItem& item, MStatus* status)
{
    return pickType(item, status);
}

Text SystemControlChannel::getHeldTypeName() const
{
    return heldChannel ? heldChannel->typeName : Text();
}

int SystemControlChannel::replaceHeld(const Text& typeName, MStatus* status)
{
    // The current mode of a channel under hydraulics must stay.
    if (heldChannel && !heldChannel->canDelete(status))
        return 0;
    ControlChannel* old = heldChannel;
    if (!old || resettingAfterLoad()) {
        replaceChannel(typeNumberOf(typeName));
        return 1;
    }
    // The old channel's loops leave the controller first: a loop it keeps keeps the
    // channel, as the controller holds it.
    const std::vector<ControlMode*> loops = old->definedLoops();
    // The loops are listed before this call because putLoopsBack needs them if the new channel is
    // refused.
    if (!old->takeOffController(status))
        return 0;
    const Text oldName = old->getName();
    ControlChannel* made = createChannel(typeNumberOf(typeName), old->channelNumber, &oldName, nullptr);
    // A refused record of the new channel keeps the old one as it was: its records,
    // its parts' and its loops sent again over what the new one sent and left.
    if (const int16_t refused = made->definitionRefusal()) {
        // heldChannel still points at the old channel here, so only the new one has to be disposed
        // of. It goes first, so that the old channel's records are the last ones sent for the
        // channel number both share.
        releaseCharge(made);
        made->deleteSelf();
        old->resendRecords();
        old->putLoopsBack(loops);
        return ControllerRefusal::refuse(ControllerRefusal::kDefinitionRefused, refused, status);
    }
    // announceReplaced ignores its argument and passes on heldChannel, so the member must be set
    // before handOver.
    heldChannel = made;
    handOver(old, heldChannel);
    return 1;
}

void SystemControlChannel::announceReplaced(KRMSysObject*)
{
    fireChannelReplaced(heldChannel);
}

Callback* SystemControlChannel::conChannelReplacedCB(const Callback& cb)
{
    return channelReplaced_.add(cb);
}

void SystemControlChannel::disconChannelReplacedCB(const Callback& cb)
{
    channelReplaced_.disconnect(cb);
}

int SystemControlChannel::fireChannelReplaced(ControlChannel* newChannel)
{
    channelReplaced_.fire(newChannel);
    dispatchSetupChanges();
    return 1;
}

int SystemControlChannel::getErrorStatus(MStatus* out)
{
    MStatus why;
    if (heldChannel && !heldChannel->getErrorStatus(&why)) {
        // A fresh channel of the same type, whatever the System's state.
        const Text name = heldChannel->getName();
        const Text type = typeChoice.getSelectedName();
        replaceChannel(typeNumberOf(type));
        RepairNotice::add(name, RepairNotice::refusal(why) + Text(u"; it was set to a new ") + type + Text(u" channel."));
    }
    // The result is 1 even after a failed check: the channel has been replaced and the reason went
    // into the repair notice, so no error is left in out.
    if (out)
        out->clear();
    return 1;
}

void SystemControlChannel::printToPort(KRMPort& port)
{
    KRMSysObject::printToPort(port);
}

void SystemControlChannel::printToFile(KRMFile& file)
{
    KRMSysObject::printToFile(file);
}

int SystemControlChannel::isEqual(const VObject* other) const
{
    const SystemControlChannel* o = cvCast<SystemControlChannel>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->heldChannel, heldChannel) &&
           o->typeChoice.isEqual(&typeChoice);
}

void SystemControlChannel::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMSysObject::putTo(archiver);
    archiver.putObject(heldChannel);
}

void SystemControlChannel::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    // Version 2 is accepted only when the system archive is itself at version 2 or later; below
    // that only version 1 will do. Version 1 also holds a type choice after the channel, which has
    // to be read to keep the archive in step.
    const bool good = systemArchiveVersion >= 2 ? (version == 1 || version == 2) : version == 1;
    if (good) {
        deleteHeld();
        auto* read = archiver.getObjectAs<ControlChannel>();
        heldChannel = read && takeCharge(read) ? read : nullptr;
        if (version == 1) {
            // The stored type choice is read and dropped: the choices are built afresh.
            OneOfList stored;
            archiver.getObject(&stored);
        }
    } else {
        reportInvalidVersion(archiver, SystemControlChannel::classInfo());
    }
    // Runs for a rejected version too, and only after the channel is set, because the channel's
    // type name decides which entry is selected.
    buildTypeList();
    connectTypeCallback();
}
