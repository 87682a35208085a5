#pragma once
// CtrlerVGenList: the defined control channels of type Controller.

#include "core/objects/ValidGenList.h"

class CtrlerVGenList : public ValidGenList
{
    CV_CLASS(CtrlerVGenList)
public:
    CtrlerVGenList() = default;
    explicit CtrlerVGenList(const Text& name) : ValidGenList(name) {}
    ~CtrlerVGenList() override;

    // Control channels of type Controller.
    int acceptsObject(KRMValidObject* obj) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
