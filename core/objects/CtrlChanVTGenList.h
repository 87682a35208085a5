#pragma once
// CtrlChanVTGenList: the polling list of the control channels: every 3000 ms it reads
// back each channel's present control mode from the controller.

#include "core/objects/ValidTimerGenList.h"

class CtrlChanVTGenList : public ValidTimerGenList
{
    CV_CLASS(CtrlChanVTGenList)
public:
    static constexpr long kChannelPeriod = 3000;

    CtrlChanVTGenList();
    explicit CtrlChanVTGenList(System* owner);
    ~CtrlChanVTGenList() override;

    void timerTick() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
};
