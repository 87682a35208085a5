#pragma once
// ValidFullGenList: a valid list that files each object under its tag (the kind's
// prefix and the name), so objects of different kinds with equal names share it.

#include "core/objects/ValidGenList.h"

class ValidFullGenList : public ValidGenList
{
    CV_CLASS(ValidFullGenList)
public:
    ValidFullGenList() = default;
    explicit ValidFullGenList(const Text& name) : ValidGenList(name) {}
    ~ValidFullGenList() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    Text itemNameOf(KRMValidObject* obj) const override;
};
