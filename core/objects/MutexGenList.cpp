/*
 * Runs each changing GenList operation under one recursive mutex and offers an explicit lock that
 * spans several calls. Guard covers a single change; lockList and unlockList also keep a count in
 * locked_, so lock calls nest and each needs its own unlock. Archives carry a lock flag, but
 * reading one never locks the list.
 */
#include "core/objects/MutexGenList.h"

#include "core/objects/KRMObject.h"
#include "core/objects/KRMSysObject.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(MutexGenList, GenList)

MutexGenList::MutexGenList()
{
    setItemClass(&KRMSysObject::classInfo());
    setDistinctItems(true);
}

MutexGenList::MutexGenList(const Text& name) : GenList(name)
{
    setItemClass(&KRMSysObject::classInfo());
    setDistinctItems(true);
}

void MutexGenList::adoptOldMutex(VObject* object)
{
    // An object that is no MutexSem, or whose charge is not granted, is not kept here.
    if (!cvCast<MutexSem>(object) || !KRMObject::takeCharge(object))
        return;
    // The charge on the former object is given back before reset deletes it.
    if (oldMutex_)
        KRMObject::releaseCharge(oldMutex_.get());
    oldMutex_.reset(object);
}

MutexGenList::~MutexGenList()
{
    // Waits until no holder is left.
    mutex_.request(MutexSem::kNoLimit);
    // Once the request above has returned, no other thread holds the mutex, so a count left in
    // locked_ is this thread's own. With locked_ at 2, the loop below releases twice.
    mutex_.release();
    // A lock still held by this thread is given back, so the mutex dies free.
    while (locked_ > 0) {
        mutex_.release();
        --locked_;
    }
    locked_ = 0;
    setDeletingFlag();
    if (oldMutex_)
        KRMObject::releaseCharge(oldMutex_.get());
}

int MutexGenList::addItem(const Text& name, VObject* object)
{
    // The guard holds the mutex until the result has been formed and the function returns. It does
    // not touch locked_, so isListLocked does not report a change in progress.
    Guard guard(*this);
    return GenList::addItem(name, object);
}

VObject* MutexGenList::replaceItemAt(int index, const Text& name, VObject* object)
{
    Guard guard(*this);
    return GenList::replaceItemAt(index, name, object);
}

int MutexGenList::moveItem(int from, int to)
{
    Guard guard(*this);
    return GenList::moveItem(from, to);
}

VObject* MutexGenList::removeItemNamed(const Text& name)
{
    Guard guard(*this);
    return GenList::removeItemNamed(name);
}

VObject* MutexGenList::removeItemAt(int index)
{
    Guard guard(*this);
    return GenList::removeItemAt(index);
}

VObject* MutexGenList::removeItem(VObject* object)
{
    Guard guard(*this);
    return GenList::removeItem(object);
}

int MutexGenList::isListLocked() const
{
    return locked_ ? 1 : 0;
}

void MutexGenList::lockList()
{
    mutex_.request(MutexSem::kNoLimit);
    // Counted only once the mutex is held, so a thread still waiting does not show as a lock.
    ++locked_;
}

void MutexGenList::setListLocked(int locked)
{
    if (locked) {
        lockList();
    } else {
        unlockList();
    }
}

void MutexGenList::unlockList()
{
    // Only a lock this list holds is released: an unmatched unlock does nothing.
    if (locked_ <= 0)
        return;
    // Lowered while the mutex is still held; after the release another thread may be changing the
    // count.
    --locked_;
    mutex_.release();
}

int MutexGenList::printToPort(KRMPort& port)
{
    int count = getCount();
    for (int i = 0; i < count; ++i) {
        port.blankLine();
        // An item that is no KRMObject prints only its blank line, yet it is included in the count
        // returned.
        if (KRMObject* object = cvCast<KRMObject>(getItemAt(i)))
            port.nested(object, [&] { object->printToPort(port); });
    }
    return count;
}

int MutexGenList::printToFile(KRMFile& file)
{
    int count = getCount();
    for (int i = 0; i < count; ++i) {
        file.blankLine();
        if (KRMObject* object = cvCast<KRMObject>(getItemAt(i)))
            file.nested(object, [&] { object->printToFile(file); });
    }
    return count;
}

int MutexGenList::isEqual(const VObject* other) const
{
    const MutexGenList* o = cvCast<MutexGenList>(other);
    return o && (o == this || GenList::isEqual(other));
}

void MutexGenList::putTo(VArchiver& archiver)
{
    // The base record comes before the version here, and getFrom must read in the same order.
    GenList::putTo(archiver);
    archiver.putLong(2);
    // Only the state is written, not the depth: locked_ at 3 is stored as 1.
    archiver.putLong(locked_ ? 1 : 0);
}

void MutexGenList::getFrom(VArchiver& archiver)
{
    GenList::getFrom(archiver);
    long version = archiver.getLong();
    if (version == 1) {
        archiver.getLong(); // the locked flag of the time: the list comes back unlocked
        adoptOldMutex(archiver.getObject()); // a mutex object of older files, dropped
    } else if (version == 2) {
        archiver.getLong(); // the locked flag: the list comes back unlocked
    } else {
        KRMObject::reportInvalidVersion(archiver, MutexGenList::classInfo());
    }
}
