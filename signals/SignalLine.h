#pragma once
// SignalLine: a named object with no fields of its own, known to the class registry
// so that a configuration file naming one can be read.

#include "core/objects/KRMSysObject.h"

class SignalLine : public KRMSysObject
{
    CV_CLASS(SignalLine)
public:
    SignalLine() = default;
    explicit SignalLine(System* owner) : KRMSysObject(owner, nullptr) {}
    SignalLine(int, System* owner) : KRMSysObject(owner, nullptr) {}
    ~SignalLine() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
