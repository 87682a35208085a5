#include "core/objects/SysPlusGenList.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(SysPlusGenList, SysGenList)

SysPlusGenList::~SysPlusGenList()
{
    setDeletingFlag();
}

void SysPlusGenList::setPlusObject(KRMSysObject* obj)
{
    int index = -1;
    if (plus_) {
        index = getIndexOfItem(plus_);
        unwatchObject(plus_);
    }
    plus_ = obj;
    if (!obj) {
        // No plus object any more: its item goes too, as the list no longer hears of
        // that object's deletion.
        if (index >= 0)
            removeItemAt(index);
        return;
    }
    if (!watched_.contains(obj))
        follow(obj);
    if (index == -1)
        addItem(obj->getName(), obj);
    else
        replaceItemAt(index, obj->getName(), obj);
}

VObject* SysPlusGenList::removeObject(KRMSysObject* obj)
{
    // A plus object that goes is forgotten whether it was an item or not, so the list
    // never keeps a pointer to a deleted object.
    if (obj && obj == plus_)
        plus_ = nullptr;
    return SysGenList::removeObject(obj);
}

int SysPlusGenList::isEqual(const VObject* other) const
{
    const SysPlusGenList* o = cvCast<SysPlusGenList>(other);
    return o && (o == this || (SysGenList::isEqual(other) && KRMObject::sameOrEqual(o->plus_, plus_)));
}

void SysPlusGenList::putTo(VArchiver& archiver)
{
    SysGenList::putTo(archiver);
    archiver.putLong(1);
    archiver.putObject(plus_);
}

void SysPlusGenList::getFrom(VArchiver& archiver)
{
    SysGenList::getFrom(archiver);
    if (archiver.getLong() != 1) {
        KRMObject::reportInvalidVersion(archiver, SysPlusGenList::classInfo());
        return;
    }
    plus_ = archiver.getObjectAs<KRMSysObject>();
    // The plus object is followed, so the list hears of its deletion.
    if (plus_ && !watched_.contains(plus_))
        follow(plus_);
}
