/*
 * Keeps one numbered compensator of a channel and its records on the controller: name, type and a
 * valid flag. The class serves both as the plain kind and as the base of the two others that
 * create can make. Records go out through sendDefinition and setDefined when the object is made,
 * read from an archive or sent again. Switching on or off runs through enableCB, which changes the
 * valid flag first and the channel's compensation second, and puts the old state back if either is
 * refused.
 */
#include "control/Compensator.h"

#include "control/ControlChannel.h"
#include "control/PacCompensator.h"
#include "control/PeakValleyCompensator.h"
#include "core/objects/ControllerRefusal.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

namespace {
constexpr long kEnableRefused = 1424; // "Error in enabling/disabling the compensator"
} // namespace

CV_REGISTER(Compensator, KRMValidObject)

Compensator* Compensator::create(System* owner, ControlChannel* ch, int type, short compNumber)
{
    switch (type) {
    case TypeNone:
        return new Compensator(owner, ch, compNumber);
    case TypePeakValley:
        return new PeakValleyCompensator(owner, ch, compNumber);
    case TypePac:
        return new PacCompensator(owner, ch, compNumber);
    // An unknown type yields null, so callers must test the result.
    default:
        return nullptr;
    }
}

Compensator::Compensator()
{
    compTypeName = Text::resource(8070);
}

Compensator::Compensator(System* owner, ControlChannel* ch, short number)
    : KRMValidObject(owner, nullptr), compNumber(number), channel(ch)
{
    init(0);
}

// Like the constructor above, but init(1) leaves the compensator not defined, with its valid flag
// sent as 0.
Compensator::Compensator(int, System* owner, ControlChannel* ch, short number)
    : KRMValidObject(owner, nullptr), compNumber(number), channel(ch)
{
    init(1);
}

Compensator::~Compensator()
{
    setDeletingFlag();
    enableState.lock(0);
    enableState.clearSelectCB();
}

void Compensator::setKind(long type, unsigned typeNameString)
{
    compType = type;
    sgcCompCode = type;
    compTypeName = Text::resource(typeNameString);
    setDefaultName(Text::format(Text::resource(8076), long(compNumber)));
}

void Compensator::init(int basePart)
{
    setKind(TypeNone, 8070);
    MStatus ignored;
    getNameParm().setText(compTypeName, &ignored);
    noteMade();
    enabled = 1;
    enableState.setStateNames(Text::resource(8078), Text::resource(8079));
    enableState.setState(1, &ignored);
    enableState.lock(1);
    sendDefinition();
    setDefined(basePart ? 0 : 1);
    // setDefined begins by clearing the status, so refusals of the name and type have to be noted
    // before it; this call is for the valid flag's own result.
    noteMade();
    // Mapped last, so that setting state 1 above does not run enableCB while the compensator is
    // still being made.
    mapEnableCB();
}

bool Compensator::definesOnController() const
{
    return programRunMode >= ControllerDefSim && compNumber > 0 && channel;
}

short Compensator::channelNumber() const
{
    return channel ? channel->channelNumber : 0;
}

short Compensator::sgcHandle() const
{
    return channel ? channel->sgcHandle : 0;
}

void Compensator::sendDefinition()
{
    if (!definesOnController())
        return;
    CdSetCtrlCompNameW(channelNumber(), compNumber, getName().gets(), statusWord());
    noteMade();
    CdSetCtrlCompType(channelNumber(), compNumber, 0, statusWord());
    noteMade();
}

void Compensator::download()
{
    sendDefinition();
    // Sends the valid flag again with the value already held, after the name and type.
    setDefined(defined_);
}

void Compensator::resendRecords()
{
    download();
    clearStatus();
}

void Compensator::mapEnableCB()
{
    // The callback is changed with the lock off, and the lock then returns to what it was, since
    // init leaves the state locked while startDisabled opens it.
    const int locked = enableState.isLocked();
    enableState.lock(0);
    enableState.setSelectCB(this, &Compensator::enableCB);
    enableState.lock(locked);
}

void Compensator::startDisabled()
{
    if (channel)
        channel->watchCompensator(this);
    enableState.lock(0);
    MStatus ignored;
    enableState.setState(0, &ignored);
}

void Compensator::nameChanged()
{
    setTag(Text::format(Text::resource(8077), getName()));
    if (definesOnController())
        CdSetCtrlCompNameW(channelNumber(), compNumber, getName().gets(), statusWord());
}

void Compensator::setDefined(long defined)
{
    KRMValidObject::setDefined(defined);
    if (programRunMode >= ControllerDefSim) {
        // Cleared so that getStatus afterwards tells about this flag alone, which enableCB relies
        // on. The base has taken the value by now, even where no controller call follows.
        clearStatus();
        if (compNumber > 0 && channel)
            CdSetCtrlCompStateValid(channelNumber(), compNumber, static_cast<int16_t>(defined), statusWord());
    }
}

// With enabled at 1, choosing the state named by 8078 sets it to 0 and sends the flag. If that is
// refused, enabled returns to 1 and the flag is sent again; this second setDefined clears the
// status, so the refusal is saved beforehand and put back with setStatus.
int Compensator::enableCB(ListItem& state, MStatus* status)
{
    const long was = enabled;
    enabled = state.getName() == Text::resource(8079) ? 1 : 0;
    setDefined(isEnabled());
    // A valid flag the object manager refused: the compensator stays as it holds it.
    if (const int16_t refused = definesOnController() ? getStatus() : 0) {
        enabled = was;
        setDefined(isEnabled());
        setStatus(refused);
        return ControllerRefusal::refuse(kEnableRefused, refused, status);
    }
    if (channel && channel->updateCompensatorType(1) < 0) {
        // The channel's compensation stays as the controller holds it.
        const int16_t refused = channel->getStatus();
        enabled = was;
        setDefined(isEnabled());
        setStatus(refused);
        return ControllerRefusal::refuse(kEnableRefused, refused, status);
    }
    if (status)
        status->clear();
    return 1;
}

QWidget* Compensator::makeView(QWidget*, int)
{
    return nullptr;
}

int Compensator::isEqual(const VObject* other) const
{
    const Compensator* o = cvCast<Compensator>(other);
    if (!o || o->iam() != iam())
        return 0;
    if (o == this)
        return 1;
    // The number and the enabled flag are not compared here, so compensators in different
    // positions can still match on these terms.
    return KRMValidObject::isEqual(other) && o->compType == compType && o->compTypeName == compTypeName;
}

void Compensator::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMValidObject::putTo(archiver);
    archiver.putLong(compNumber);
    archiver.putObject(channel);
    archiver.putLong(enabled);
    archiver.putObject(&enableState);
    archiver.putObject(&name_);
}

void Compensator::getFrom(VArchiver& archiver)
{
    // Reading enableState must not run enableCB, which would send a flag for a half-read
    // compensator.
    enableState.clearSelectCB();
    if (archiver.getLong() == 1) {
        KRMValidObject::getFrom(archiver);
        compNumber = static_cast<short>(archiver.getLong());
        channel = archiver.getOwnerAs<ControlChannel>();
        enabled = archiver.getLong();
        archiver.getObject(&enableState);
        setDefaultName(Text::format(Text::resource(8076), long(compNumber)));
    } else {
        reportInvalidVersion(archiver, Compensator::classInfo());
        markUnread();
    }
    download();
    mapEnableCB();
    readCheckMark(archiver);
}
