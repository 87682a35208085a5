#pragma once
// MutexGenList: an object list whose changes run under a mutex, with an explicit
// list lock for work that must see the list unchanged (a polling tick, a reset walk),
// and a report printout of every item. The mutex is recursive: the holder of the
// list lock may still change the list, and the list's own callbacks may too.

#include "platform/parameters/GenList.h"
#include "platform/parameters/MutexSem.h"

#include <memory>

class KRMPort;
class KRMFile;

class MutexGenList : public GenList
{
    CV_CLASS(MutexGenList)
public:
    // The items are named model objects (`KRMSysObject`): a file whose list holds any
    // other object (the System, a list) is damaged, and the object is not made.
    MutexGenList();
    explicit MutexGenList(const Text& name);
    ~MutexGenList() override;

    // Guarded changers: each runs the GenList operation under the mutex.
    using GenList::addItem;
    using GenList::replaceItemAt;
    int addItem(const Text& name, VObject* object) override;
    VObject* replaceItemAt(int index, const Text& name, VObject* object) override;
    int moveItem(int from, int to) override;
    VObject* removeItemNamed(const Text& name) override;
    VObject* removeItemAt(int index) override;
    VObject* removeItem(VObject* object) override;

    // The first phase of releasing the configuration (KRMSysObject::releaseLinks): a
    // list that follows objects stops following them and lets go of its items, while
    // they are all still there. A list that owns its items keeps them: their owner
    // releases them. Nothing here.
    virtual void releaseLinks() {}

    virtual int isListLocked() const;
    virtual void lockList();
    virtual void setListLocked(int locked);
    virtual void unlockList();
    // For each item, a blank line and the item's own printout; the number of items.
    virtual int printToPort(KRMPort& port);
    virtual int printToFile(KRMFile& file);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Holds the list's mutex for one scope.
    class Guard
    {
    public:
        explicit Guard(MutexGenList& list) : list_(list) { list_.mutex_.request(MutexSem::kNoLimit); }
        ~Guard() { list_.mutex_.release(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        MutexGenList& list_;
    };

    MutexSem mutex_;
    long locked_ = 0; // requests of the list lock not yet released

private:
    // Keeps the mutex object an older file wrote with the list until the list goes.
    void adoptOldMutex(VObject* object);
    std::unique_ptr<VObject> oldMutex_;
};
