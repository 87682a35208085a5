#pragma once
// ExternalRangeOnly: the conditioner of an external input. An external input has no
// card, but the controller keeps per A/D channel a range-only conditioner record (type
// 3) with the sensor's ranges, their A/D scale and polarity. This object allocates that
// record, loads a sensor's ranges (or one range given by value), selects the current
// range, releases the sensor and sets the A/D scale and polarity.

#include "core/objects/KRMSysObject.h"
#include "platform/controller/ControllerHandle.h"

#include <array>
#include <cstdint>

class ExternalInput;

class ExternalRangeOnly : public KRMSysObject
{
    CV_CLASS(ExternalRangeOnly)
public:
    static constexpr int kRanges = 6;

    ExternalRangeOnly() = default;
    ExternalRangeOnly(System* owner, ExternalInput* input, short inputNumber);
    ExternalRangeOnly(int, System* owner, ExternalInput* input, short inputNumber);
    ~ExternalRangeOnly() override;

    void allocate();
    int setupFromSensor(const Text& dimensionName, const Text& sensor, MStatus* status);
    int setupOneRange(float fullScale, float offset, long polarity, MStatus* status);
    int setCurrentRange(short range, MStatus* status);
    int unassignSensor();
    void setADPolarity(long polarity, int16_t* status);
    void setADRangeScale(float fullScale, float offset, int16_t* status);
    long getRangeCalDate(short i) const;
    long getRangeCalWord(short i) const;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    CondHandle condHandle;
    short inputNumber = 0;
    ExternalInput* ownerInput = nullptr; // owner
    std::array<long, kRanges> rangeCalDates{};
    std::array<long, kRanges> rangeCalWords{};
};
