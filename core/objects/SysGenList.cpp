/*
 * Keeps two sets in step: watched_, the objects whose callbacks are connected, and the items,
 * those that passed the filter. Following an object connects its setup and name callbacks; from
 * then on objectChanged adds, replaces or removes its item and objectRenamed refiles it. An object
 * can be watched without being an item, and loading restores the connections, which are not part
 * of the record.
 */
#include "core/objects/SysGenList.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(SysGenList, MutexGenList)

SysGenList::SysGenList()
{
    setCaseSensitive(0);
    watched_.namesStoredObjects();
}

SysGenList::SysGenList(const Text& name) : MutexGenList(name)
{
    setCaseSensitive(0);
    watched_.namesStoredObjects();
}

SysGenList::~SysGenList()
{
    setDeletingFlag();
    // The callbacks are bound to this list, so they must be disconnected before it is gone; a
    // followed object would otherwise call into a destroyed list.
    for (int i = 0; i < watched_.count(); ++i)
        if (auto* obj = cvCast<KRMSysObject>(watched_.at(i)))
            disconnectFrom(obj);
    watched_.removeAll();
}

void SysGenList::releaseLinks()
{
    for (int i = 0; i < watched_.count(); ++i)
        if (auto* obj = cvCast<KRMSysObject>(watched_.at(i)))
            disconnectFrom(obj);
    watched_.removeAll();
    // The items are the followed objects (and this list owns none of them).
    removeAll();
}

void SysGenList::follow(KRMSysObject* obj)
{
    watched_.add(obj);
    obj->conSetupChangeCB(this, &SysGenList::objectChanged);
    obj->conNameChangeCB(KRMSysObject::NameChangeCB(this, &SysGenList::objectRenamed));
}

void SysGenList::disconnectFrom(KRMSysObject* obj)
{
    obj->disconSetupChangeCB(this, &SysGenList::objectChanged);
    obj->disconNameChangeCB(KRMSysObject::NameChangeCB(this, &SysGenList::objectRenamed));
}

void SysGenList::watchObject(KRMSysObject* obj)
{
    // An object already followed is left alone, which keeps its callbacks from being connected
    // twice.
    if (!obj || watched_.contains(obj))
        return;
    follow(obj);
    MStatus dropped;
    objectChanged(obj, &dropped);
}

void SysGenList::unwatchObject(KRMSysObject* obj)
{
    if (!obj || !watched_.contains(obj))
        return;
    disconnectFrom(obj);
    watched_.remove(obj);
}

int SysGenList::objectChanged(KRMSysObject* obj, MStatus*)
{
    if (!cvCast<KRMSysObject>(obj))
        return 0;
    if (obj->isDeleting()) {
        // An object being deleted leaves both sets, so neither watched_ nor the items keep a
        // pointer to it.
        unwatchObject(obj);
        removeObject(obj);
    } else if (acceptsObject(obj) && getIndexOfItem(obj) < 0) {
        int i = getIndexOfName(obj->getName());
        if (i >= 0) {
            if (auto* other = cvCast<KRMSysObject>(getItemAt(i))) {
                // Names are unique here and the newcomer wins: if X is listed as "Load" and Y
                // arrives as "load", X is unwatched and removed, then Y is added. Were X still
                // followed, its next setup change would push Y out in turn.
                unwatchObject(other);
                removeObject(other);
            } else {
                removeItemAt(i);
            }
        }
        addItem(obj->getName(), obj);
    }
    return 1;
}

VObject* SysGenList::removeObject(KRMSysObject* obj)
{
    int i = getIndexOfItem(obj);
    if (i < 0)
        return nullptr;
    return removeItemAt(i);
}

int SysGenList::acceptsObject(KRMSysObject*)
{
    return 1;
}

int SysGenList::objectRenamed(KRMSysObject* obj, MStatus*)
{
    int i = getIndexOfItem(obj);
    if (i >= 0)
        renameItemAt(i, obj->getName());
    return 1;
}

int SysGenList::isEqual(const VObject* other) const
{
    const SysGenList* o = cvCast<SysGenList>(other);
    // The other list must be of this object's own class or one derived from it, so a plain
    // SysGenList does not equal a derived list.
    if (!o || !o->isA(iam()))
        return 0;
    return o == this || (MutexGenList::isEqual(other) && watched_.isEqual(&o->watched_));
}

void SysGenList::putTo(VArchiver& archiver)
{
    MutexGenList::putTo(archiver);
    archiver.putLong(1);
    archiver.putObject(&watched_);
}

void SysGenList::getFrom(VArchiver& archiver)
{
    MutexGenList::getFrom(archiver);
    if (archiver.getLong() == 1) {
        watched_.removeAll();
        archiver.getObject(&watched_);
    } else {
        KRMObject::reportInvalidVersion(archiver, SysGenList::classInfo());
    }
    // Follow the objects again without re-examining them. Each entry is a named system
    // object, each once: anything else is a damaged file.
    VOrdCollect read;
    // The entries are moved to a temporary list because follow fills watched_ itself; starting
    // from an empty set also lets contains detect repeats. Entries A, B, A follow A and B, then
    // fail the archive at the third.
    for (int i = 0; i < watched_.count(); ++i)
        read.add(watched_.at(i));
    watched_.removeAll();
    for (int i = 0; i < read.count() && archiver.ok(); ++i) {
        auto* obj = cvCast<KRMSysObject>(read.at(i));
        if (!obj || watched_.contains(obj))
            archiver.fail({VArchiver::fileFormatError, u"File format error"});
        else
            follow(obj);
    }
    // Every item is followed, whatever the file said: the list hears of its end.
    for (int i = 0; i < getCount() && archiver.ok(); ++i)
        if (auto* obj = cvCast<KRMSysObject>(getItemAt(i)); obj && !watched_.contains(obj))
            follow(obj);
}
