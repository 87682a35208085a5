#include "core/system/SystemDispatch.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(SystemDispatch, KRMObject)

SystemDispatch::SystemDispatch() : lists_(std::make_unique<std::array<CallbackList<int>, kEventCount>>()) {}

SystemDispatch::~SystemDispatch()
{
    setDeletingFlag();
}

Callback* SystemDispatch::addEventCallback(int eventId, const Callback& cb)
{
    if (!isValidEventId(eventId))
        return nullptr;
    return (*lists_)[static_cast<std::size_t>(eventId)].add(cb);
}

void SystemDispatch::removeEventCallback(int eventId, const Callback& cb)
{
    if (isValidEventId(eventId))
        (*lists_)[static_cast<std::size_t>(eventId)].disconnect(cb);
}

void SystemDispatch::dispatchEvent(int eventId)
{
    if (isValidEventId(eventId))
        (*lists_)[static_cast<std::size_t>(eventId)].fire(eventId);
}

int SystemDispatch::getEventCallbackCount(int eventId) const
{
    return isValidEventId(eventId) ? (*lists_)[static_cast<std::size_t>(eventId)].getCount() : 0;
}

int SystemDispatch::isEqual(const VObject* other) const
{
    const SystemDispatch* o = cvCast<SystemDispatch>(other);
    return o && (o == this || KRMObject::isEqual(other));
}

void SystemDispatch::putTo(VArchiver& archiver)
{
    KRMObject::putTo(archiver);
    archiver.putLong(1);
}

void SystemDispatch::getFrom(VArchiver& archiver)
{
    KRMObject::getFrom(archiver);
    if (archiver.getLong() != 1)
        reportInvalidVersion(archiver, SystemDispatch::classInfo());
}
