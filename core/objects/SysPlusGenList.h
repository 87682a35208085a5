#pragma once
// SysPlusGenList: a system list with one plus object that stands in it beside the
// accepted objects ("Disconnect" in the list of analog-bus sources).

#include "core/objects/SysGenList.h"
#include "platform/parameters/ObjectRef.h"

class SysPlusGenList : public SysGenList
{
    CV_CLASS(SysPlusGenList)
public:
    SysPlusGenList() = default;
    explicit SysPlusGenList(const Text& name) : SysGenList(name) {}
    ~SysPlusGenList() override;

    // Makes obj the plus object, in the old plus object's place when that was an item.
    void setPlusObject(KRMSysObject* obj);
    KRMSysObject* getPlusObject() const { return plus_; }

    // Also forgets the plus object when obj is it (an item or not).
    VObject* removeObject(KRMSysObject* obj) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    ObjectRef<KRMSysObject> plus_;
};
