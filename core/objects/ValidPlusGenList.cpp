/*
 * Gives one chosen object an item of its own, whatever its state, while the base list handles the
 * others. setPlusObject() swaps that object in place, and removeObject() and objectChanged() drop
 * the pointer when it is removed or deleted. getFrom() must read in the order putTo() writes: base
 * list, version 1, reference.
 */
#include "core/objects/ValidPlusGenList.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(ValidPlusGenList, ValidGenList)

ValidPlusGenList::~ValidPlusGenList()
{
    setDeletingFlag();
}

void ValidPlusGenList::setPlusObject(KRMValidObject* obj)
{
    int position = -1;
    if (plus_) {
        position = getIndexOfItem(plus_);
        unwatchObject(plus_);
    }
    plus_ = obj;
    if (!obj) {
        if (position >= 0)
            removeItemAt(position);
        return;
    }
    ensureFollowed(obj);
    // Overwriting the old item at its index keeps the order: with P as plus object in [A, P, B],
    // setting Q finds position 1 and gives [A, Q, B]. A position of -1 means there was no old
    // item.
    if (position == -1)
        addItem(obj->getName(), obj);
    else
        replaceItemAt(position, obj->getName(), obj);
}

int ValidPlusGenList::objectChanged(KRMValidObject* obj, MStatus* status)
{
    int result = ValidGenList::objectChanged(obj, status);
    // A plus object deleted while it was no item is forgotten all the same.
    if (result && obj == plus_ && obj->isDeleting())
        plus_ = nullptr;
    return result;
}

void ValidPlusGenList::removeObject(KRMValidObject* obj)
{
    int i = getIndexOfItem(obj);
    if (i < 0)
        return;
    // Reached only when obj is an item; otherwise plus_ stays set, and objectChanged() clears it
    // on deletion.
    if (obj == plus_)
        plus_ = nullptr;
    removeItemAt(i);
}

int ValidPlusGenList::isEqual(const VObject* other) const
{
    const ValidPlusGenList* o = cvCast<ValidPlusGenList>(other);
    if (!o)
        return 0;
    return o == this || (ValidGenList::isEqual(other) && KRMObject::sameOrEqual(o->plus_, plus_));
}

void ValidPlusGenList::putTo(VArchiver& archiver)
{
    ValidGenList::putTo(archiver);
    archiver.putLong(1);
    archiver.putObject(plus_);
}

void ValidPlusGenList::getFrom(VArchiver& archiver)
{
    ValidGenList::getFrom(archiver);
    if (archiver.getLong() != 1) {
        KRMObject::reportInvalidVersion(archiver, ValidPlusGenList::classInfo());
        return;
    }
    plus_ = archiver.getReferenceAs<KRMValidObject>();
    ensureFollowed(plus_);
    // The plus object is offered among the items: a list without it lost it to damage.
    if (plus_ && getIndexOfItem(plus_) < 0)
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
}
