#pragma once
// VOrdCollect: an ordered collection of objects, the storage behind the object
// lists and the callback lists. It refers to its objects and does not own them;
// an owner that does releases them with freeAll().

#include "platform/winkit/VObject.h"

#include <cstdint>
#include <vector>

class VOrdCollect : public VObject
{
    CV_CLASS(VOrdCollect)
public:
    VOrdCollect() = default;

    int count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.empty(); }

    // Appends an object; gives it back, or none when there is no object or no memory
    // for it (the collection is then unchanged).
    VObject* add(VObject* object);
    // Inserts before position `index` (clamped to 0..count); as add otherwise.
    VObject* insertAt(int index, VObject* object);

    // The object at `index`, none outside 0..count-1.
    VObject* at(int index) const;
    VObject* first() const { return at(0); }
    VObject* last() const { return at(count() - 1); }

    // Position of this very object, -1 when it is not held.
    int indexOf(const VObject* object) const;
    bool contains(const VObject* object) const { return indexOf(object) >= 0; }
    // The first object equal to `like` by its isEqual, none when there is none.
    VObject* find(const VObject* like) const;

    // Removes this very object (its first place); gives it back, none when not held.
    VObject* remove(const VObject* object);
    VObject* removeAt(int index);
    void removeAll();
    // Deletes every object (deleteSelf) and empties the collection.
    void freeAll();

    // Counts every change of the contents, so a walk over the collection can notice
    // that a callback changed it.
    std::uint64_t changeCount() const { return changes_; }

    // A set that follows objects stored elsewhere, each once (a list's watched
    // objects): read, it takes its items only as references to objects stored before
    // it, none twice, and a count above the objects read so far is damage, refused
    // before anything is read for it.
    void namesStoredObjects() { namesStored_ = true; }

    // Same count and pairwise equal objects.
    int isEqual(const VObject* other) const override;
    // Record: long version 1, long count, the objects.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    std::vector<VObject*> items_;
    std::uint64_t changes_ = 0;
    bool namesStored_ = false;
};
