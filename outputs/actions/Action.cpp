/*
 * Ties an action number to its kind at the controller and keeps the names, report lines and
 * archive record shared by the kinds. A new or newly read action first sends type 0; a kind
 * without settings then sends its own code through constructFixedKind or getFixedKind. Both go
 * through sendType, which keeps a refusal for whoever asks typeRefusal afterwards.
 */
#include "outputs/actions/Action.h"

#include "core/objects/ControllerRefusal.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/ReportWriter.h"
#include "platform/winkit/VArchiver.h"

#include <cstdlib>

CV_REGISTER(Action, KRMValidObject)

namespace {
constexpr int kKindNameBase = 6000;

int kindLabelWidth()
{
    // The column width is itself a text resource, so it can follow the length of the labels. Text
    // that does not start with a number gives width 0.
    return std::atoi(Text::resource(6051).toLatin1().c_str());
}
} // namespace

Action::Action()
{
    setKind(KindNone);
}

Action::Action(System* owner, short number, const Text* name) : KRMValidObject(owner, name), actionNumber(number)
{
    construct(name);
}

Action::Action(int, System* owner, short number, const Text* name)
    : KRMValidObject(owner, name), actionNumber(number)
{
    construct(name);
}

Action::~Action()
{
    setDeletingFlag();
}

void Action::construct(const Text* name)
{
    setKind(KindNone);
    // Numbers count from 1 up to numActions inclusive: with numActions at 8, action 8 gets the
    // regular default name and action 9 is named ERROR.
    const bool beyond = owner_ && actionNumber > owner_->numActions;
    setDefaultName(beyond ? Text(u"ERROR") : Text::format(Text::resource(6012), long(actionNumber)));
    if (name)
        nameChanged();
    else
        getNameParm().puts(getDefaultName());
    // The number starts as type None; a derived kind sends its own code only when its constructor
    // body runs after this one.
    sendType(0);
}

void Action::setKind(long k)
{
    kind = k;
    // The kind is the offset into the name texts: KindHold, 5, reads text 6005.
    kindName = Text::resource(kKindNameBase + static_cast<int>(k));
    setConcrete(k == KindNone ? 0 : 1);
}

void Action::constructFixedKind(long k, const Text* name, bool registering)
{
    setKind(k);
    if (!name)
        getNameParm().puts(kindName);
    // Disabled has no code of its own: its number stays of type None.
    if (k != KindOff)
        sendType(getActionCode());
    if (registering && owner_)
        owner_->registerAction(this);
    setDefined(1);
}

// Nothing is returned, because constructors call this and cannot report a failure. Outside run
// mode RealController it does nothing, so no refusal can arise there.
void Action::sendType(int code)
{
    if (programRunMode != RealController)
        return;
    clearStatus();
    ActSetType(actionNumber, static_cast<int16_t>(code), statusWord());
    if (!ControllerRefusal::took(*this))
        typeRefused_ = getStatus();
}

void Action::resendType()
{
    // Disabled has no code of its own: its number stays of type None.
    sendType(kind == KindOff ? 0 : getActionCode());
}

QWidget* Action::makeView(QWidget*, int)
{
    return nullptr;
}

KRMSysObject* Action::getNoneObject()
{
    return owner_ ? dynamic_cast<KRMSysObject*>(owner_->fixedAction1.get()) : nullptr;
}

int Action::isNameUsed(const Text& name, MStatus* status)
{
    return owner_ ? owner_->isActionNameUsed(actionNumber, name, status) : 0;
}

void Action::nameChanged()
{
    setTag(Text::format(Text::resource(6011), getName()));
}

void Action::writeKindLines(ReportWriter& writer) const
{
    writer.beginGroup();
    const int width = kindLabelWidth();
    writer.writeText(width, 6052, getDefaultName());
    writer.writeText(width, 6050, kindName);
    writer.endGroup();
}

int Action::isEqual(const VObject* other) const
{
    const Action* o = cvCast<Action>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The action number counts too, so two actions of the same kind on different numbers are not
    // equal.
    return KRMValidObject::isEqual(other) && o->actionNumber == actionNumber && o->kindName == kindName &&
           o->kind == kind;
}

void Action::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMValidObject::putTo(archiver);
    archiver.putLong(actionNumber);
    archiver.putObject(&name_);
}

void Action::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    const bool known = version == 1 || version == 2;
    // Version 1 is accepted in any system archive, version 2 only from system archive version 2
    // on.
    if (known && !(systemArchiveVersion < 2 && version != 1)) {
        actionNumber = static_cast<short>(archiver.getLong());
        if (version == 1) {
            // Two fields of the first record form that nothing uses any more.
            Text dropped;
            archiver.getObject(&dropped);
            archiver.getLong();
        }
        // Only now is the number known; the default constructor left it at -1 and sent nothing.
        sendType(0);
    } else {
        reportInvalidVersion(archiver, Action::classInfo());
    }
    readCheckMark(archiver);
}

void Action::putFixedKind(VArchiver& archiver)
{
    archiver.putLong(1);
    // The qualified call is essential: a kind's own putTo calls this method, so a virtual call
    // would recurse without end. The name ends up in the archive twice, once closing the inner
    // record and once the outer, matching the two readCheckMark calls on reading.
    Action::putTo(archiver);
    archiver.putObject(&name_);
}

void Action::getFixedKind(VArchiver& archiver, const VClass& cls, int code)
{
    const long version = readVersionAndBase(archiver, [&] { Action::getFrom(archiver); });
    if (version == 1) {
        // Action::getFrom has already sent type 0, which is what Disabled keeps; the other kinds
        // replace it with their code here.
        if (kind != KindOff)
            sendType(code);
    }
    else
        reportInvalidVersion(archiver, cls);
    readCheckMark(archiver);
}
