#pragma once
// FirstFormatSignal<S>: the signal class S able to write the Signal part of its record
// as the first file format has it, each class's base record before its version. A
// test's writer of old records derives from it and writes its own parts after.

#include "core/objects/KRMObject.h"
#include "platform/parameters/Text.h"
#include "platform/winkit/VArchiver.h"

template <class S> class FirstFormatSignal : public S
{
public:
    using S::S;
    FirstFormatSignal() = default;

protected:
    void putSignalFirstFormat(VArchiver& a)
    {
        KRMObject::putTo(a);
        a.putLong(1); // KRMSysObject
        a.putObject(this->getOwner());
        a.putObject(&this->name_);
        a.putObject(&this->nameParm_);
        a.putLong(this->maxNameLength_);
        a.putObject(const_cast<Text*>(&this->getTag()));
        a.putObject(const_cast<Text*>(&this->getDefaultName()));
        a.putObject(&this->name_);
        a.putLong(1); // KRMValidObject
        a.putLong(this->concrete_);
        a.putLong(this->defined_);
        a.putObject(&this->name_);
        a.putLong(1); // Signal
        a.putLong(this->index);
        a.putObject(&this->dimId);
        a.putObject(&this->dimensionName);
        a.putLong(this->unitFollowsTable);
        a.putObject(&this->unitSymbol);
        a.putObject(&this->unitId);
        a.putObject(&this->sensorUnitId);
        a.putObject(&this->fullScaleRange);
    }
};
