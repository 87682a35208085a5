#include "platform/parameters/Trigger.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(Trigger, Parameter)

Trigger::Trigger() = default;

Trigger::Trigger(const Text& name) : Parameter(name) {}

Trigger::~Trigger()
{
    setDeletingFlag();
}

int Trigger::fire(MStatus* status)
{
    if (setFireCB_.willCall()) {
        if (!setFireCB_.call(1, *this, status))
            return 0;
    } else if (status) {
        status->clear();
    }
    fireCallbacks_.fire(*this, status);
    return 1;
}

Trigger::FireCB* Trigger::mapSetFireCB(const Callback& callback)
{
    if (isLocked() || callback.signature() != FireCB::signatureTag())
        return nullptr;
    return setFireCB_.map(static_cast<const FireCB&>(callback));
}

void Trigger::unmapSetFireCB()
{
    setFireCB_.unmap();
}

Trigger::FireCB* Trigger::conTrigFireCB(const Callback& callback)
{
    return fireCallbacks_.add(callback);
}

void Trigger::disconTrigFireCB(const Callback& callback)
{
    fireCallbacks_.disconnect(callback);
}

void Trigger::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
}

void Trigger::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
}
