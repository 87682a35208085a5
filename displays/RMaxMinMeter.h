#pragma once
// RMaxMinMeter: meter kind 4, "Running Max/Min": the controller keeps the running
// maximum and minimum of one input signal on two reductions; the meter reads both on
// every update.

#include "displays/Meter.h"

class RMaxMinMeter : public Meter
{
    CV_CLASS(RMaxMinMeter)
public:
    RMaxMinMeter();
    RMaxMinMeter(System* owner, short meterNumber);
    ~RMaxMinMeter() override;

    int start() override;
    int stop() override;
    int reset() override;
    int update() override;
    int allocate(MStatus* status) override;
    int release() override;
    void freeHandles() override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // The running minimum's reduction; the Meter handle is the maximum's.
    int16_t minHandle = 0;
};
