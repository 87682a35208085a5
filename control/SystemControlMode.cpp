#include "control/SystemControlMode.h"

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "control/ControlParts.h"
#include "control/PIDF.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(SystemControlMode, KRMSysObject)

namespace {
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
    const long channelType = channel ? channel->channelType : ControlChannel::TypeNone;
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
    if (!mode)
        return 0;
    const int type = typeIndexOf(item.getName());
    // The type the mode has already: the mode and its definition stay.
    if (mode->typeName == item.getName()) {
        if (status)
            status->clear();
        return 1;
    }
    if (!mode->canDelete(status))
        return 0;
    ControlMode* old = mode;
    const Text oldName = old->getName();
    mode = createMode(type, old->modeNumber, &oldName, nullptr);
    // The followers see the new mode while the old one still exists; the old mode's
    // controller calls (undefining its loop) come after the new mode's.
    fireModeReplaced(mode);
    releaseCharge(old);
    old->deleteSelf();
    if (status)
        status->clear();
    return 1;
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
    MStatus scratch;
    if (mode && !mode->getErrorStatus(&scratch))
        typeChoice.setSelectedIndex(0, &scratch);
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
        channel = dynamic_cast<ControlChannel*>(archiver.getObject());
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
    if (!mode && channel) {
        // A slot always holds a mode: a None mode in place of one that could not be read.
        mode = createMode(ControlMode::TypeNone, 0, nullptr, nullptr);
    }
    buildTypeChoices();
    connectTypeCallback();
}
