#pragma once
// SystemCalculatedConstant: the element of the System's "Calculated Constant Hardware
// List" that holds one calculation constant. It never replaces its constant.

#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"

class CalculatedConstant;

class SystemCalculatedConstant : public KRMSysObject, public SlotHolder
{
    CV_CLASS(SystemCalculatedConstant)
public:
    SystemCalculatedConstant() = default;
    SystemCalculatedConstant(System* owner, short number, const Text* name, float value, const Text* dimension);
    ~SystemCalculatedConstant() override;

    KRMSysObject* getHeldObject() const override;
    CalculatedConstant* getConstant() const { return constant; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    void deleteConstant();
    CalculatedConstant* constant = nullptr; // owned
};
