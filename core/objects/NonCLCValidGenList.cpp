/*
 * Narrows ValidGenList by a filter alone: following, naming and removing objects stay with the
 * base class, which asks acceptsObject before it adds a defined object.
 */
#include "core/objects/NonCLCValidGenList.h"

#include "core/objects/ControlModeKind.h"
#include "core/objects/PolledControlChannel.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(NonCLCValidGenList, ValidGenList)

NonCLCValidGenList::~NonCLCValidGenList()
{
    setDeletingFlag();
}

int NonCLCValidGenList::acceptsObject(KRMValidObject* obj)
{
    // Null is refused before isA is called. Both kinds must match, so a plain ControlMode gives 0.
    return obj && obj->isA("ControlMode") && obj->isA("ErrorCtrlMode") ? 1 : 0;
}

int NonCLCValidGenList::isEqual(const VObject* other) const
{
    const NonCLCValidGenList* o = cvCast<NonCLCValidGenList>(other);
    return o && (o == this || ValidGenList::isEqual(other));
}

void NonCLCValidGenList::putTo(VArchiver& archiver)
{
    ValidGenList::putTo(archiver);
    archiver.putLong(1);
}

void NonCLCValidGenList::getFrom(VArchiver& archiver)
{
    ValidGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, NonCLCValidGenList::classInfo());
}
