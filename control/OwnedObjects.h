#pragma once
// How the control classes take charge of the objects they own when a record brings
// them, and let them go.

#include "core/objects/KRMObject.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace owned {

// Releases `object` when the stream made it after the first `mark` objects it made
// (createdObjects().size() taken before the object was read) and the reader does not
// keep it: such an object (a damaged file put it where it does not belong) has no other
// owner, and it goes at once, while what it points at is still there. An object the
// stream made before the mark, or did not make, is another owner's.
inline void releaseUnkept(VArchiver& archiver, std::size_t mark, VObject* object)
{
    const auto& made = archiver.createdObjects();
    if (object && mark <= made.size() &&
        std::find(made.begin() + static_cast<std::ptrdiff_t>(mark), made.end(), object) != made.end())
        object->deleteSelf();
}

// An owned object read from a record: taken when it is of the class and nobody holds
// it yet (a damaged file may name it twice). An object of another class is not made
// at all (a format error): made, it would bring along objects that nobody holds.
template <class T> T* take(VArchiver& archiver)
{
    const std::size_t mark = archiver.createdObjects().size();
    VObject* object = archiver.getObjectOf(T::classInfo());
    T* typed = cvCast<T>(object);
    if (typed && KRMObject::takeCharge(typed))
        return typed;
    // An object of another class that the record brought along has no owner.
    releaseUnkept(archiver, mark, object);
    return nullptr;
}

// An owned object that this very record must bring (or none): a reference to an
// object read before it (another owner's, a list of the System) or an object of another
// class is a format error, and nothing is taken.
template <class T> T* made(VArchiver& archiver)
{
    const std::size_t mark = archiver.createdObjects().size();
    VObject* object = archiver.getObject();
    if (!object)
        return nullptr;
    const auto& created = archiver.createdObjects();
    T* typed = cvCast<T>(object);
    if (created.size() > mark && created[mark] == object && typed && KRMObject::takeCharge(typed))
        return typed;
    releaseUnkept(archiver, mark, object);
    archiver.fail({VArchiver::fileFormatError, u"File format error"});
    return nullptr;
}

// An object the record only names (one read before it, held elsewhere): an object
// that the record brought along in full in its place has no owner and is not taken.
template <class T> T* named(VArchiver& archiver)
{
    const std::size_t mark = archiver.createdObjects().size();
    VObject* object = archiver.getObject();
    if (object && archiver.createdObjects().size() > mark) {
        releaseUnkept(archiver, mark, object);
        return nullptr;
    }
    return dynamic_cast<T*>(object);
}

// Deletes an owned object; its pointer is cleared first, so that callbacks running
// during the deletion do not find it.
template <class T> void release(T*& p)
{
    if (p) {
        T* q = p;
        p = nullptr;
        KRMObject::releaseCharge(q);
        q->deleteSelf();
    }
}

} // namespace owned
