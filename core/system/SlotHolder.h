#pragma once
// SlotHolder: what the System asks of a slot holder of its hardware lists (inputs,
// calculation constants, outputs, control channels, meters, actions): the model
// object it holds. A holder holds exactly one object from its construction on.

class KRMSysObject;

class SlotHolder
{
public:
    virtual ~SlotHolder() = default;
    virtual KRMSysObject* getHeldObject() const = 0;
};
