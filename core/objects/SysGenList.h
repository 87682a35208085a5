#pragma once
// SysGenList: a list that follows a set of named system objects and keeps an item,
// under the object's name, for each one it accepts, through the objects' setup
// changes, renames and deletion. Look-ups by name ignore letter case. The list owns
// neither its items nor the objects it follows.

#include "core/objects/KRMSysObject.h"
#include "core/objects/MutexGenList.h"
#include "platform/winkit/VOrdCollect.h"

class SysGenList : public MutexGenList
{
    CV_CLASS(SysGenList)
public:
    void releaseLinks() override;
    SysGenList();
    explicit SysGenList(const Text& name);
    ~SysGenList() override;

    // Follows `obj` (once) and examines it at once.
    virtual void watchObject(KRMSysObject* obj);
    // The setup-change callback: brings obj's item in line with obj.
    virtual int objectChanged(KRMSysObject* obj, MStatus* status);
    // Removes obj's item; gives obj back, none when it was no item.
    virtual VObject* removeObject(KRMSysObject* obj);
    // The filter: 1 for every object here.
    virtual int acceptsObject(KRMSysObject* obj);

    // Stops following obj; its item stays.
    void unwatchObject(KRMSysObject* obj);
    // The name-change callback: the item follows the object's name.
    int objectRenamed(KRMSysObject* obj, MStatus* status);

    int isWatching(const KRMSysObject* obj) const { return watched_.contains(obj) ? 1 : 0; }
    const VOrdCollect& getWatched() const { return watched_; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Adds obj to the followed set and connects both callbacks, without examining it.
    void follow(KRMSysObject* obj);
    void disconnectFrom(KRMSysObject* obj);

    VOrdCollect watched_;
};
