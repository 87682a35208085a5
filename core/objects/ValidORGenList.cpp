/*
 * Pairs fallback_ with a flag that tells whether it is an item now. addItem() withdraws the
 * fallback once another object has gone in, and removeObject() puts it back when the count falls
 * to 0. The pointer and the flag are updated before the fallback itself goes in or out.
 */
#include "core/objects/ValidORGenList.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(ValidORGenList, ValidGenList)

ValidORGenList::~ValidORGenList()
{
    setDeletingFlag();
}

void ValidORGenList::setFallbackObject(KRMValidObject* obj)
{
    if (fallback_) {
        KRMValidObject* old = fallback_;
        unwatchObject(old);
        // removeObject() clears fallback_ before it takes the item out, so its own refill step
        // cannot bring the old fallback back.
        if (fallbackInserted_)
            removeObject(old); // also forgets it
    }
    fallback_ = obj;
    fallbackInserted_ = 0;
    if (!obj)
        return;
    ensureFollowed(obj);
    if (getCount() == 0) {
        fallbackInserted_ = 1;
        addItem(obj->getName(), obj);
    }
}

int ValidORGenList::addItem(const Text& name, VObject* object)
{
    if (!MutexGenList::addItem(name, object))
        return 0;
    // Comes after the base add, so a refused add leaves the fallback in place. With F as fallback,
    // adding A to [F] gives [F, A], then [A].
    if (object != fallback_ && fallbackInserted_) {
        fallbackInserted_ = 0;
        removeItem(fallback_);
    }
    return 1;
}

int ValidORGenList::objectChanged(KRMValidObject* obj, MStatus* status)
{
    int result = ValidGenList::objectChanged(obj, status);
    // A fallback object deleted while it was no item is forgotten all the same, so the
    // list never brings a deleted object back.
    if (result && obj == fallback_ && obj->isDeleting()) {
        fallback_ = nullptr;
        fallbackInserted_ = 0;
    }
    return result;
}

void ValidORGenList::removeObject(KRMValidObject* obj)
{
    int i = getIndexOfItem(obj);
    if (i < 0)
        return;
    // Forgotten before the removal, or the refill below would add the very object just removed.
    if (obj == fallback_) {
        fallback_ = nullptr;
        fallbackInserted_ = 0;
    }
    removeItemAt(i);
    if (fallback_ && getCount() == 0) {
        fallbackInserted_ = 1;
        addItem(fallback_->getName(), fallback_);
    }
}

int ValidORGenList::isEqual(const VObject* other) const
{
    const ValidORGenList* o = cvCast<ValidORGenList>(other);
    if (!o)
        return 0;
    return o == this || (ValidGenList::isEqual(other) && KRMObject::sameOrEqual(o->fallback_, fallback_) &&
                         o->fallbackInserted_ == fallbackInserted_);
}

void ValidORGenList::putTo(VArchiver& archiver)
{
    ValidGenList::putTo(archiver);
    archiver.putLong(1);
    archiver.putLong(fallbackInserted_);
    archiver.putObject(fallback_);
}

void ValidORGenList::getFrom(VArchiver& archiver)
{
    ValidGenList::getFrom(archiver);
    if (archiver.getLong() != 1) {
        KRMObject::reportInvalidVersion(archiver, ValidORGenList::classInfo());
        return;
    }
    fallbackInserted_ = archiver.getLong() ? 1 : 0;
    fallback_ = archiver.getReferenceAs<KRMValidObject>();
    // Without a fallback the flag must be 0, or the next addItem() would ask for the removal of a
    // null item.
    if (!fallback_)
        fallbackInserted_ = 0;
    // Followed, so the list hears of its deletion.
    ensureFollowed(fallback_);
}
