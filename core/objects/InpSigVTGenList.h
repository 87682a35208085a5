#pragma once
// InpSigVTGenList: the polling list of the input signals. Each tick reads the values
// of all inputs at once (in the simulation modes: a sawtooth of period 101 ticks,
// value i + counter for channel i) and hands each signal the value of its channel.

#include "core/objects/ValidTimerGenList.h"

#include <vector>

class InpSigVTGenList : public ValidTimerGenList
{
    CV_CLASS(InpSigVTGenList)
public:
    InpSigVTGenList();
    explicit InpSigVTGenList(System* owner);
    ~InpSigVTGenList() override;

    void timerTick() override;

    short getValueCount() const { return valueCount_; }
    const std::vector<float>& getValues() const { return values_; }

    // The simulation counter shared by every input-signal list of the process.
    static float simulationCounter;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    void initValues();

    short valueCount_ = 0;
    std::vector<float> values_; // allocated once; no allocation in a tick
};
