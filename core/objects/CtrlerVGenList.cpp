/*
 * Narrows a general list of valid objects to Controller channels through acceptsObject; comparing
 * and archiving rest on the base list, with a version number after its record.
 */
#include "core/objects/CtrlerVGenList.h"

#include "core/objects/ControlModeKind.h"
#include "core/objects/PolledControlChannel.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(CtrlerVGenList, ValidGenList)

CtrlerVGenList::~CtrlerVGenList()
{
    setDeletingFlag();
}

int CtrlerVGenList::acceptsObject(KRMValidObject* obj)
{
    // The class name is tested before the cast, so a polled channel of another class is refused,
    // as is a null object. Channel type 1 is Controller.
    auto* channel = obj && obj->isA("ControlChannel") ? dynamic_cast<PolledControlChannel*>(obj) : nullptr;
    return channel && channel->getChannelType() == 1 ? 1 : 0;
}

int CtrlerVGenList::isEqual(const VObject* other) const
{
    const CtrlerVGenList* o = cvCast<CtrlerVGenList>(other);
    return o && (o == this || ValidGenList::isEqual(other));
}

void CtrlerVGenList::putTo(VArchiver& archiver)
{
    ValidGenList::putTo(archiver);
    archiver.putLong(1);
}

void CtrlerVGenList::getFrom(VArchiver& archiver)
{
    ValidGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, CtrlerVGenList::classInfo());
}
