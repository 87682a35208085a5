#include "control/SystemControlMode.h"

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControlParts.h"
#include "control/PIDF.h"
#include "core/objects/ControllerRefusal.h"
#include "core/system/RepairNotice.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SystemControlMode, KRMSysObject)

namespace {
constexpr long kTypeRefused = 1436; // "Error in changing the control mode type"
Text typeName(int type)
{
    return Text::resource(7020 + type);
}
} // namespace

SystemControlMode::SystemControlMode() = default;

SystemControlMode::SystemControlMode(System* owner, ControlChannel* ch, int type, short modeNumber,
                                     const Text* name, const Text* label)
    : KRMSysObject(owner, nullptr), channel(ch)
{
    mode = createMode(type, modeNumber, name, label);
    buildTypeChoices();
    connectTypeCallback();
}

SystemControlMode::~SystemControlMode()
{
    setDeletingFlag();
    typeChoice.lock(0);
    typeChoice.clearSelectCB();
    deleteHeld();
    freeTypeChoices();
}

void SystemControlMode::deleteHeld()
{
    if (ControlMode* unread = unread_) {
        unread_ = nullptr;
        releaseCharge(unread);
        unread->deleteSelf();
    }
    if (ControlMode* held = mode) {
        mode = nullptr;
        releaseCharge(held);
        held->deleteSelf();
    }
}

KRMSysObject* SystemControlMode::getHeldObject() const
{
    return mode;
}

ControlMode* SystemControlMode::createMode(int type, short modeNumber, const Text* name, const Text* label)
{
    switch (type) {
    case ControlMode::TypePIDF:
        return new PIDF(owner_, channel, modeNumber, name, label);
    case ControlMode::TypeCLC:
    case ControlMode::TypeCASC:
        if (auto make = ControlParts::get().mode)
            if (ControlMode* made = make(owner_, channel, type, modeNumber, name, label))
                return made;
        return new ControlMode(owner_, channel, modeNumber, name, label);
    default:
        return new ControlMode(owner_, channel, modeNumber, name, label);
    }
}

void SystemControlMode::buildTypeChoices()
{
    auto list = std::make_unique<GenList>();
    list->addItem(typeName(ControlMode::TypeNone), nullptr);
    const long channelType = channel ? channel->channelType : long{ControlChannel::TypeNone};
    if (channelType == ControlChannel::TypeController) {
        list->addItem(typeName(ControlMode::TypePIDF), nullptr);
        list->addItem(typeName(ControlMode::TypeCLC), nullptr);
        list->addItem(typeName(ControlMode::TypeCASC), nullptr);
    } else if (channelType == ControlChannel::TypeCommander) {
        list->addItem(typeName(ControlMode::TypeCommand), nullptr);
    }
    // Filling the list is not a pick of the operator's.
    const int at = mode ? list->getIndexOfName(mode->typeName) : -1;
    typeChoices_.show(typeChoice, std::move(list), [&](GenList& l) {
        typeChoice.setList(&l, at >= 0 ? at : 0);
    });
}

void SystemControlMode::freeTypeChoices()
{
    typeChoices_.release(typeChoice);
}

void SystemControlMode::connectTypeCallback()
{
    const int locked = typeChoice.isLocked();
    typeChoice.lock(0);
    typeChoice.setSelectCB(this, &SystemControlMode::typeChangedCB);
    typeChoice.lock(locked);
}

int SystemControlMode::typeIndexOf(const Text& name)
{
    for (int i = ControlMode::TypeNone; i <= ControlMode::TypeCommand; ++i)
        if (typeName(i) == name)
            return i;
    return ControlMode::TypeNone;
}

int SystemControlMode::typeChangedCB(ListItem& item, MStatus* status)
{
    return pickType(item, status);
}

Text SystemControlMode::getHeldTypeName() const
{
    return mode ? mode->typeName : Text();
}

int SystemControlMode::replaceHeld(const Text& typeName, MStatus* status)
{
    if (!mode->canDelete(status))
        return 0;
    ControlMode* old = mode;
    const Text oldName = old->getName();
    ControlMode* made =
        createMode(typeIndexOf(typeName), old->modeNumber, oldName.isEmpty() ? nullptr : &oldName, nullptr);
    // The new mode's records come first, then the old loop is taken away. A refusal of
    // either keeps the old mode as the controller holds it, its records sent again.
    const auto keepOld = [&] {
        releaseCharge(made);
        made->deleteSelf();
        old->sendModeType();
        old->sendValid(old->isDefined());
        old->clearStatus();
    };
    if (const int16_t refused = made->typeRecordRefusal(); refused && !resettingAfterLoad()) {
        keepOld();
        return ControllerRefusal::refuse(kTypeRefused, refused, status);
    }
    if (!resettingAfterLoad() && !old->undefineLoop(status)) {
        keepOld();
        return 0;
    }
    mode = made;
    // The followers see the new mode while the old one still exists; the old mode's
    // controller calls (undefining its loop) come after the new mode's.
    handOver(old, mode);
    return 1;
}

void SystemControlMode::announceReplaced(KRMSysObject*)
{
    fireModeReplaced(mode);
}

Callback* SystemControlMode::conModeReplacedCB(const Callback& cb)
{
    return modeReplaced_.add(cb);
}

void SystemControlMode::disconModeReplacedCB(const Callback& cb)
{
    modeReplaced_.disconnect(cb);
}

int SystemControlMode::fireModeReplaced(ControlMode* newMode)
{
    modeReplaced_.fire(newMode);
    dispatchSetupChanges();
    return 1;
}

int SystemControlMode::getErrorStatus(MStatus* out)
{
    if (ControlMode* unread = unread_) {
        unread_ = nullptr;
        if (mode)
            RepairNotice::add(mode->getName(), Text(u"its record could not be read; it was set to None."));
        handOver(unread, mode);
    }
    MStatus why;
    if (mode && !mode->getErrorStatus(&why))
        resetAfterLoad(typeChoice, 0, RepairNotice::refusal(why));
    if (out)
        out->clear();
    return 1;
}

void SystemControlMode::printToPort(KRMPort& port)
{
    KRMSysObject::printToPort(port);
}

void SystemControlMode::printToFile(KRMFile& file)
{
    KRMSysObject::printToFile(file);
}

int SystemControlMode::isEqual(const VObject* other) const
{
    const SystemControlMode* o = cvCast<SystemControlMode>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->channel, channel) && sameOrEqual(o->mode, mode) &&
           o->typeChoice.isEqual(&typeChoice);
}

void SystemControlMode::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMSysObject::putTo(archiver);
    archiver.putObject(channel);
    archiver.putObject(mode);
}

void SystemControlMode::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    const bool good = systemArchiveVersion >= 2 ? (version == 1 || version == 2) : version == 1;
    if (good) {
        deleteHeld();
        channel = archiver.getOwnerAs<ControlChannel>();
        auto* read = archiver.getObjectAs<ControlMode>();
        mode = read && takeCharge(read) ? read : nullptr;
        if (version == 1) {
            // The stored type choice is read and dropped: the choices are built afresh.
            OneOfList stored;
            archiver.getObject(&stored);
        }
    } else {
        reportInvalidVersion(archiver, SystemControlMode::classInfo());
    }
    // A mode that could not be read is made by the channel, which knows the slot's
    // number (completeUnread).
    buildTypeChoices();
    connectTypeCallback();
}

void SystemControlMode::completeUnread(ControlChannel* owner, short number)
{
    // A mode read in full knows its number; a record of another version left the
    // holder nothing to build a mode for.
    if ((mode && mode->modeNumber > 0) || !owner_)
        return;
    if (!channel)
        channel = owner;
    // The unread mode stays until the checks after the read (other records may still
    // name it); the slot holds a None mode of its number from now on.
    unread_ = mode;
    mode = createMode(ControlMode::TypeNone, number, nullptr, nullptr);
    buildTypeChoices();
    connectTypeCallback();
}
