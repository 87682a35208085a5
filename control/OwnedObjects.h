#pragma once
// How the control classes take charge of the objects they own when a record brings
// them, and let them go.

#include "core/objects/KRMObject.h"
#include "platform/winkit/VArchiver.h"

namespace owned {

// An owned object read from a record: taken when it is of the class and nobody holds
// it yet (a damaged file may name it twice).
template <class T> T* take(VArchiver& archiver)
{
    VObject* object = archiver.getObject();
    T* typed = cvCast<T>(object);
    return typed && KRMObject::takeCharge(typed) ? typed : nullptr;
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
