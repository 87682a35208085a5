#pragma once
// TimedMeter: meter kind 1, "Timed": samples up to two input signals every half second
// through a controller buffer and shows the latest sample of each (signal 1 as the
// first value, signal 2 as the second).

#include "displays/Meter.h"
#include "platform/parameters/ObjectRef.h"

class TimedMeter : public Meter
{
    CV_CLASS(TimedMeter)
public:
    TimedMeter();
    TimedMeter(System* owner, short meterNumber);
    ~TimedMeter() override;
    void releaseLinks() override;

    int reset() override;
    int update() override;
    int setSignal(ListItem& item, MStatus* status) override;
    int allocate(MStatus* status) override;
    int signalChangedCB(Parameter& parameter, MStatus* status) override;
    int isActive() override;
    int release() override;
    int unit2ChangedCB(Parameter& parameter, MStatus* status) override;

    int signal2ItemCB(ListItem& item, MStatus* status);
    int setSignal2(ListItem& item, MStatus* status);
    int signal2ChangedCB(Parameter& parameter, MStatus* status);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    OneOfList signal2List;
    ObjectRef<Signal> signal2;
    int16_t buffer = 0;
    float* samples1 = nullptr;
    float* samples2 = nullptr;

private:
    void connectSignal2CBs();
    // Frees the buffer and the reduction (real controller mode).
    void freeHandles() override;
    Signal* signalOf(int which) const override { return which == 1 ? signal : signal2; }
    void linkSecond(Signal* s);
    void unlinkSecond(Signal* s);
    // Common body of setSignal and setSignal2.
    int chooseSignal(bool first, ListItem& item, MStatus* status);
    int followSignal(bool first, Parameter& parameter, MStatus* status);
};
