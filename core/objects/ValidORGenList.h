#pragma once
// ValidORGenList: a valid list that holds one fallback object while nothing else is
// in it. The first other object added takes the fallback out; removing the last
// other object brings it back.

#include "core/objects/ValidGenList.h"
#include "platform/parameters/ObjectRef.h"

class ValidORGenList : public ValidGenList
{
    CV_CLASS(ValidORGenList)
public:
    ValidORGenList() = default;
    explicit ValidORGenList(const Text& name) : ValidGenList(name) {}
    ~ValidORGenList() override;

    void setFallbackObject(KRMValidObject* obj);
    KRMValidObject* getFallbackObject() const { return fallback_; }
    long isFallbackInserted() const { return fallbackInserted_; }

    using ValidGenList::addItem;
    int addItem(const Text& name, VObject* object) override;
    int objectChanged(KRMValidObject* obj, MStatus* status) override;
    void removeObject(KRMValidObject* obj) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    bool keepsUndefined(KRMValidObject* obj) const override { return obj == fallback_; }

private:
    ObjectRef<KRMValidObject> fallback_;
    long fallbackInserted_ = 0;
};
