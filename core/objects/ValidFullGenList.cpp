/*
 * Changes only the name under which ValidGenList files an object: the tag in place of the plain
 * name.
 */
#include "core/objects/ValidFullGenList.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(ValidFullGenList, ValidGenList)

ValidFullGenList::~ValidFullGenList()
{
    setDeletingFlag();
}

Text ValidFullGenList::itemNameOf(KRMValidObject* obj) const
{
    // The base class asks for this name both when adding and when renaming, so an object is
    // replaced only by one with the same tag.
    return obj->getTag();
}

int ValidFullGenList::isEqual(const VObject* other) const
{
    const ValidFullGenList* o = cvCast<ValidFullGenList>(other);
    return o && (o == this || ValidGenList::isEqual(other));
}

void ValidFullGenList::putTo(VArchiver& archiver)
{
    ValidGenList::putTo(archiver);
    archiver.putLong(1);
}

void ValidFullGenList::getFrom(VArchiver& archiver)
{
    ValidGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, ValidFullGenList::classInfo());
}
