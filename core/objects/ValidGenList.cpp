#include "core/objects/ValidGenList.h"

#include "core/objects/KRMSysObject.h"
#include "core/objects/KRMValidObject.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(ValidGenList, MutexGenList)

ValidGenList::ValidGenList()
{
    setCaseSensitive(0);
    setItemClass(&KRMValidObject::classInfo());
    watched_.namesStoredObjects();
}

ValidGenList::ValidGenList(const Text& name) : MutexGenList(name)
{
    setCaseSensitive(0);
    setItemClass(&KRMValidObject::classInfo());
    watched_.namesStoredObjects();
}

ValidGenList::~ValidGenList()
{
    setDeletingFlag();
    for (int i = 0; i < watched_.count(); ++i)
        if (auto* obj = cvCast<KRMValidObject>(watched_.at(i)))
            disconnectFrom(obj);
    watched_.removeAll();
}

void ValidGenList::releaseLinks()
{
    for (int i = 0; i < watched_.count(); ++i)
        if (auto* obj = cvCast<KRMValidObject>(watched_.at(i)))
            disconnectFrom(obj);
    watched_.removeAll();
    // The items are the followed objects (and this list owns none of them).
    removeAll();
}

void ValidGenList::follow(KRMValidObject* obj)
{
    watched_.add(obj);
    obj->conSetupChangeCB(this, &ValidGenList::objectChanged);
    obj->conNameChangeCB(KRMSysObject::NameChangeCB(this, &ValidGenList::objectRenamed));
}

void ValidGenList::disconnectFrom(KRMValidObject* obj)
{
    obj->disconSetupChangeCB(this, &ValidGenList::objectChanged);
    obj->disconNameChangeCB(KRMSysObject::NameChangeCB(this, &ValidGenList::objectRenamed));
}

void ValidGenList::ensureFollowed(KRMValidObject* obj)
{
    if (obj && !watched_.contains(obj))
        follow(obj);
}

void ValidGenList::watchObject(KRMValidObject* obj)
{
    if (!obj || watched_.contains(obj))
        return;
    follow(obj);
    MStatus dropped;
    objectChanged(obj, &dropped);
}

void ValidGenList::unwatchObject(KRMValidObject* obj)
{
    if (!obj || !watched_.contains(obj))
        return;
    disconnectFrom(obj);
    watched_.remove(obj);
}

Text ValidGenList::itemNameOf(KRMValidObject* obj) const
{
    return obj->getName();
}

bool ValidGenList::keepsUndefined(KRMValidObject*) const
{
    return false;
}

int ValidGenList::objectChanged(KRMValidObject* obj, MStatus* status)
{
    if (!cvCast<KRMValidObject>(obj))
        return 0;
    if (obj->isDeleting()) {
        unwatchObject(obj);
        removeObject(obj);
    } else if (!obj->isDefined()) {
        if (!keepsUndefined(obj))
            removeObject(obj);
    } else if (acceptsObject(obj) && getIndexOfItem(obj) < 0) {
        Text name = itemNameOf(obj);
        int i = getIndexOfName(name);
        if (i >= 0) {
            if (auto* other = cvCast<KRMValidObject>(getItemAt(i))) {
                unwatchObject(other);
                removeObject(other);
            } else {
                removeItemAt(i);
            }
        }
        addItem(name, obj);
    }
    if (status)
        status->clear();
    return 1;
}

int ValidGenList::objectRenamed(KRMValidObject* obj, MStatus* status)
{
    int i = getIndexOfItem(obj);
    if (i >= 0)
        renameItemAt(i, itemNameOf(obj));
    if (status)
        status->clear();
    return 1;
}

void ValidGenList::removeObject(KRMValidObject* obj)
{
    int i = getIndexOfItem(obj);
    if (i >= 0)
        removeItemAt(i);
}

int ValidGenList::acceptsObject(KRMValidObject*)
{
    return 1;
}

int ValidGenList::isEqual(const VObject* other) const
{
    const ValidGenList* o = cvCast<ValidGenList>(other);
    if (!o || !o->isA(iam()))
        return 0;
    return o == this || (MutexGenList::isEqual(other) && watched_.isEqual(&o->watched_));
}

void ValidGenList::putTo(VArchiver& archiver)
{
    MutexGenList::putTo(archiver);
    archiver.putLong(1);
    archiver.putObject(&watched_);
}

void ValidGenList::getFrom(VArchiver& archiver)
{
    // The list never owns what it holds: its items, its watched objects and its plus
    // or fallback object come only as references to objects stored before it; no
    // object of the program's model is made inside it.
    VArchiver::ReferenceZone zone(archiver, KRMObject::classInfo(), VArchiver::ReferenceZone::ThisRecord);
    // Others follow the list to learn of their objects' changes and ends: a list that
    // was read only in part would leave them pointing at objects already gone.
    archiver.requireWholeRecord();
    MutexGenList::getFrom(archiver);
    if (archiver.getLong() == 1) {
        watched_.removeAll();
        archiver.getObject(&watched_);
    } else {
        KRMObject::reportInvalidVersion(archiver, ValidGenList::classInfo());
    }
    // Follow the objects again without re-examining them: the items are as saved. Each
    // entry is a valid object, each once: anything else is a damaged file.
    VOrdCollect read;
    for (int i = 0; i < watched_.count(); ++i)
        read.add(watched_.at(i));
    watched_.removeAll();
    for (int i = 0; i < read.count() && archiver.ok(); ++i) {
        auto* obj = cvCast<KRMValidObject>(read.at(i));
        if (!obj || watched_.contains(obj))
            archiver.fail({VArchiver::fileFormatError, u"File format error"});
        else
            follow(obj);
    }
    // Every item is followed, whatever the file said: the list hears of its end.
    for (int i = 0; i < getCount() && archiver.ok(); ++i)
        ensureFollowed(cvCast<KRMValidObject>(getItemAt(i)));
}
