#pragma once
// MeterVTGenList: the polling list of the meters: each tick lets every meter fetch
// its values.

#include "core/objects/ValidTimerGenList.h"

class MeterVTGenList : public ValidTimerGenList
{
    CV_CLASS(MeterVTGenList)
public:
    MeterVTGenList() = default;
    explicit MeterVTGenList(System* owner) : ValidTimerGenList(owner) {}
    ~MeterVTGenList() override;

    void timerTick() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
