#pragma once
// ValidGenList: a list that follows a set of valid objects and holds, at every
// moment, those of them that are defined and that its filter accepts, each under its
// name, in the order they were added. Look-ups by name ignore letter case. The list
// owns neither its items nor the objects it follows.
// Its items are valid objects: a file whose list holds another kind is damaged.

#include "core/objects/KRMValidObject.h"
#include "core/objects/MutexGenList.h"
#include "platform/winkit/VOrdCollect.h"

class ValidGenList : public MutexGenList
{
    CV_CLASS(ValidGenList)
public:
    void releaseLinks() override;
    ValidGenList();
    explicit ValidGenList(const Text& name);
    ~ValidGenList() override;

    // Follows `obj` (once) and examines it at once.
    virtual void watchObject(KRMValidObject* obj);
    // The setup-change callback: brings obj's item in line with obj's state.
    virtual int objectChanged(KRMValidObject* obj, MStatus* status);
    // The name-change callback: the item follows the object's name.
    virtual int objectRenamed(KRMValidObject* obj, MStatus* status);
    // Removes obj's item when it is one; the followed set is not touched.
    virtual void removeObject(KRMValidObject* obj);
    // The filter: 1 for every object here.
    virtual int acceptsObject(KRMValidObject* obj);

    // Stops following obj; its item stays.
    void unwatchObject(KRMValidObject* obj);

    int isWatching(const KRMValidObject* obj) const { return watched_.contains(obj) ? 1 : 0; }
    const VOrdCollect& getWatched() const { return watched_; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // The name an object's item is filed under: its name here.
    virtual Text itemNameOf(KRMValidObject* obj) const;
    // Whether an undefined object keeps its item (the plus and fallback objects do).
    virtual bool keepsUndefined(KRMValidObject* obj) const;
    // Adds obj to the followed set and connects both callbacks, without examining it.
    void follow(KRMValidObject* obj);
    void disconnectFrom(KRMValidObject* obj);
    // Makes sure obj is followed (objects read from a file).
    void ensureFollowed(KRMValidObject* obj);

    VOrdCollect watched_;
};
