#pragma once
// CompensatorValues: a compensator with a convergence rate, which the controller's
// segment generator uses; the base of the peak/valley and PAC compensators, never
// made by itself. The rate goes to the controller when it changes; a refused rate
// keeps the old one.

#include "control/Compensator.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/SubRange.h"
#include "platform/parameters/SubRangeNumber.h"

class CompensatorValues : public Compensator
{
    CV_CLASS(CompensatorValues)
public:
    // For reading an archive.
    CompensatorValues() = default;
    CompensatorValues(int, System* owner, ControlChannel* channel, short compNumber);
    ~CompensatorValues() override;

    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    // The records of the base, then the rate.
    void resendRecords() override;

    // The set callback of the rate: 1390 when the controller refuses it.
    int convergenceRateCB(float value, MStatus* status);
    // The stored rate to the controller (real controller only).
    void sendConvergenceRate();
    // The rate and its sub-range's top for the kind.
    void setRate(float value, float subRangeMax);
    float getRate() const { return rateValue; }

    SubRangeNumber convergenceRate;
    SubRange rateSubRange;
    Range rateRange;

protected:
    void mapRateCB();
    // The rate line of the report after the name line.
    template <class Writer> void writeRate(Writer& writer);

    float rateValue = 1.0f;
};
