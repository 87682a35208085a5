#pragma once
// PeakValleyMeter: meter kind 2, "Peak/Valley": the controller detects the peaks and
// valleys of one input signal with a sensitivity, and the meter shows the latest peak
// as its first value and the latest valley as its second.

#include "displays/Meter.h"

class PeakValleyMeter : public Meter
{
    CV_CLASS(PeakValleyMeter)
public:
    PeakValleyMeter();
    PeakValleyMeter(System* owner, short meterNumber);
    // The base part of the span/mean meter.
    PeakValleyMeter(int, System* owner, short meterNumber);
    ~PeakValleyMeter() override;

    int reset() override;
    int update() override;
    int setSignal(ListItem& item, MStatus* status) override;
    int allocate(MStatus* status) override;
    int release() override;

    // The sensitivity Number's set callback.
    int setSensitivity(float value, MStatus* status);
    int signalRangeChangedCB(Parameter& parameter, MStatus* status);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    Number sensitivity;
    float sensitivityValue = 1.0f;
    Range sensitivityRange;
    int16_t buffer = 0;
    float* samples = nullptr;

protected:
    // Shows a reading pair: the larger and the smaller sample.
    virtual void showPair(float high, float low);
    void initPeakValley();
    void bindSensitivityCB();
    void freeHandles() override;
    // Reads the peak/valley record (after its version); false when refused.
    bool readPeakValleyRecord(VArchiver& archiver);
    void writePeakValleyRecord(VArchiver& archiver);
    void afterReading();

private:
    bool showingSensitivity_ = false;
};
