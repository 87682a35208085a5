#pragma once
// ACConditioner: the conditioner card of an AC transducer, with its ten readout points.

#include "signals/Conditioner.h"

class ACConditioner : public Conditioner
{
    CV_CLASS(ACConditioner)
public:
    ACConditioner() = default;
    ACConditioner(System* owner, CondInputSignal* input, short slot);
    ~ACConditioner() override;

    int downloadSensor(const Text& dimension, const Text& sensor, MStatus* status) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    void sendRange(const std::vector<unsigned char>& record, int16_t range, int* failedStep) override;
};
