#pragma once
// ValidPlusGenList: a valid list with one plus object that stays in it whether it is
// defined or not (the "Undefined" or "Time" signal beside the defined signals, a
// channel's None mode beside its modes).

#include "core/objects/ValidGenList.h"
#include "platform/parameters/ObjectRef.h"

class ValidPlusGenList : public ValidGenList
{
    CV_CLASS(ValidPlusGenList)
public:
    ValidPlusGenList() = default;
    explicit ValidPlusGenList(const Text& name) : ValidGenList(name) {}
    ~ValidPlusGenList() override;

    // Makes obj the plus object, in the old plus object's place when that was an item.
    void setPlusObject(KRMValidObject* obj);
    KRMValidObject* getPlusObject() const { return plus_; }

    int objectChanged(KRMValidObject* obj, MStatus* status) override;
    void removeObject(KRMValidObject* obj) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    bool keepsUndefined(KRMValidObject* obj) const override { return obj == plus_; }

private:
    ObjectRef<KRMValidObject> plus_;
};
