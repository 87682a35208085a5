#pragma once
// OutputDevices: the common base of the output signals. It adds nothing to a valid
// object but its own record version, so that every output kind reads and writes the
// same base record.

#include "core/objects/KRMValidObject.h"

class OutputDevices : public KRMValidObject
{
    CV_CLASS(OutputDevices)
public:
    OutputDevices() = default;
    OutputDevices(System* owner, const Text* name) : KRMValidObject(owner, name) {}
    OutputDevices(int, System* owner, const Text* name) : KRMValidObject(owner, name) {}
    ~OutputDevices() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
