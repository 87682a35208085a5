#pragma once
// OrdSysGenList: a system list in which an object that takes the name of an item
// also takes that item's position.

#include "core/objects/SysGenList.h"

class OrdSysGenList : public SysGenList
{
    CV_CLASS(OrdSysGenList)
public:
    OrdSysGenList() = default;
    explicit OrdSysGenList(const Text& name) : SysGenList(name) {}
    ~OrdSysGenList() override;

    int objectChanged(KRMSysObject* obj, MStatus* status) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
