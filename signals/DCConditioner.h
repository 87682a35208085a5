#pragma once
// DCConditioner: the conditioner card of a DC transducer. Besides the DC download it
// keeps each card range's positive and negative shunt-calibration references and
// performs the shunt-calibration measurement.

#include "signals/Conditioner.h"


class DCConditioner : public Conditioner
{
    CV_CLASS(DCConditioner)
public:
    // Samples of one measurement, one every millisecond.
    static constexpr int32_t kShuntSamples = 0x100;
    // The measurement gives up when the samples have not all come after this many polls.
    static constexpr int kMaxPolls = 40;

    DCConditioner() = default;
    DCConditioner(System* owner, CondInputSignal* input, short slot);
    ~DCConditioner() override;

    int downloadSensor(const Text& dimension, const Text& sensor, MStatus* status) override;
    // Shunt 1 positive, 2 negative: the mean A/D reading with the shunt on; 0 and a
    // reading of 0.0 on any failure, after the card and channel are put back. It waits
    // without freezing the windows (busy cursor): the shunt settles for a second, then
    // the buffer is polled every 250 ms.
    int runShuntCal(short shunt, float* reading);
    float getPositiveShuntRef(short range) const;
    float getNegativeShuntRef(short range) const;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    std::array<float, kRanges> posShuntRefs{};
    std::array<float, kRanges> negShuntRefs{};

protected:
    void sendRange(const std::vector<unsigned char>& record, int16_t range, int* failedStep) override;
    int interlockFromStep() const override { return 6; }
    void keepRange(const std::vector<unsigned char>& record, int index) override;
};
