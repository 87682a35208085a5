/*
 * Keeps object pointers in order and writes or reads them as an archive record. insertAt() is the
 * way in for add() and for reading, and it turns null away, so the other methods use items without
 * a null test. Changes of the contents also raise changes_, which a walk compares to notice them.
 * Reading appends to what is already held.
 */
#include "platform/winkit/VOrdCollect.h"

#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <climits>
#include <new>
#include <unordered_set>

CV_REGISTER(VOrdCollect, VObject)

VObject* VOrdCollect::add(VObject* object)
{
    return insertAt(count(), object);
}

VObject* VOrdCollect::insertAt(int index, VObject* object)
{
    if (!object)
        return nullptr;
    // Out-of-range positions are moved to the nearest end: with three objects, -2 inserts at the
    // front and 7 appends.
    if (index < 0)
        index = 0;
    if (index > count())
        index = count();
    try {
        items_.insert(items_.begin() + index, object);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ++changes_;
    return object;
}

VObject* VOrdCollect::at(int index) const
{
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

int VOrdCollect::indexOf(const VObject* object) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == object)
            return static_cast<int>(i);
    return -1;
}

VObject* VOrdCollect::find(const VObject* like) const
{
    if (!like)
        return nullptr;
    for (VObject* item : items_)
        if (item == like || item->isEqual(like))
            return item;
    return nullptr;
}

VObject* VOrdCollect::remove(const VObject* object)
{
    // An object not held gives -1, for which removeAt() finds nothing and leaves the change count
    // alone.
    return removeAt(indexOf(object));
}

VObject* VOrdCollect::removeAt(int index)
{
    VObject* object = at(index);
    if (!object)
        return nullptr;
    items_.erase(items_.begin() + index);
    ++changes_;
    return object;
}

void VOrdCollect::removeAll()
{
    if (items_.empty())
        return;
    items_.clear();
    ++changes_;
}

void VOrdCollect::freeAll()
{
    // Taken out first: an object's destructor may look at (or leave) the collection.
    std::vector<VObject*> items;
    items.swap(items_);
    ++changes_;
    // Walks the local list, so an object added by a destructor stays in the collection. Each
    // object must be held only once here, or it would be deleted twice.
    for (VObject* item : items)
        item->deleteSelf();
}

int VOrdCollect::isEqual(const VObject* other) const
{
    const VOrdCollect* o = cvCast<VOrdCollect>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    if (o->items_.size() != items_.size())
        return 0;
    // Order counts: the same objects in another order match only if each pair is equal.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i] != o->items_[i] && !items_[i]->isEqual(o->items_[i]))
            return 0;
    return 1;
}

void VOrdCollect::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    archiver.putLong(count());
    for (VObject* item : items_)
        archiver.putObject(item);
}

void VOrdCollect::getFrom(VArchiver& archiver)
{
    if (archiver.getLong() != 1) {
        archiver.refuseVersion(classInfo());
        return;
    }
    if (!namesStored_) {
        const long n = archiver.getCount();
        // A failed read ends the loop, and the items added before it stay.
        for (long i = 0; i < n && archiver.ok(); ++i)
            if (VObject* item = archiver.getObject())
                add(item);
        return;
    }
    // A reference takes five bytes; there are no more objects to name than were read.
    const long n = archiver.getCount(5, static_cast<long>(std::min<std::size_t>(archiver.objectsRead(), LONG_MAX)));
    std::unordered_set<const VObject*> named;
    for (long i = 0; i < n && archiver.ok(); ++i) {
        VObject* item = archiver.getReference();
        // A reference that gives no object is skipped, but a repeated one fails the whole archive.
        if (item && !named.insert(item).second) {
            archiver.fail({VArchiver::fileFormatError, u"File format error"});
            return;
        }
        if (item)
            add(item);
    }
}
