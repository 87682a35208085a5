/*
 * Replaces the base list's reaction to a setup change, so that an object arriving under a taken
 * name is put into the old item's slot instead of the old item being removed and the new one
 * added.
 */
#include "core/objects/OrdSysGenList.h"

CV_REGISTER(OrdSysGenList, SysGenList)

OrdSysGenList::~OrdSysGenList()
{
    setDeletingFlag();
}

int OrdSysGenList::objectChanged(KRMSysObject* obj, MStatus*)
{
    if (!cvCast<KRMSysObject>(obj))
        return 0;
    int index = getIndexOfItem(obj);
    if (obj->isDeleting()) {
        unwatchObject(obj);
        if (index >= 0)
            removeItemAt(index);
    } else if (acceptsObject(obj) && index < 0) {
        // With items A, B, C and a new object named B, i is 1: slot 1 gets the newcomer and C
        // stays at 2.
        int i = getIndexOfName(obj->getName());
        if (i < 0) {
            addItem(obj->getName(), obj);
        } else {
            // The displaced object must not be followed any longer: its next setup change would
            // find it without an item and put it back in the newcomer's place.
            if (auto* other = cvCast<KRMSysObject>(getItemAt(i)))
                unwatchObject(other);
            replaceItemAt(i, obj->getName(), obj);
        }
    }
    return 1;
}

int OrdSysGenList::isEqual(const VObject* other) const
{
    const OrdSysGenList* o = cvCast<OrdSysGenList>(other);
    return o && (o == this || SysGenList::isEqual(other));
}

void OrdSysGenList::putTo(VArchiver& archiver)
{
    SysGenList::putTo(archiver);
    archiver.putLong(1);
}

void OrdSysGenList::getFrom(VArchiver& archiver)
{
    SysGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, OrdSysGenList::classInfo());
}
