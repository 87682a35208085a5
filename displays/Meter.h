#pragma once
// Meter: the base of every meter and itself the meter kind "None". A meter shows two
// values that the controller's data-reduction processor derives from an input
// signal. The kinds (timed, peak/valley, span/mean, running maximum/minimum) take
// their readings through the controller's buffers and reductions, in the real
// controller mode only; elsewhere their handles stay 0 and their values keep what
// they last showed.

#include "core/objects/KRMValidObject.h"
#include "core/objects/PolledMeter.h"
#include "core/objects/ReadingLog.h"
#include "platform/parameters/ListItem.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/TwoState.h"

#include <cstdint>

class QWidget;
class Signal;

class Meter : public KRMValidObject, public PolledMeter
{
    CV_CLASS(Meter)
public:
    enum : long { KindNone = 0, KindTimed = 1, KindPeakValley = 2, KindSpanMean = 3, KindRunningMaxMin = 4 };
    enum : long { Running = 0, Held = 1, Stopped = 2 };

    Meter();
    Meter(System* owner, short meterNumber);
    // The base part of a kind: the kind registers itself.
    Meter(int, System* owner, short meterNumber);
    ~Meter() override;
    void releaseLinks() override;

    // Run operations: 1 on success; without a reduction handle start, stop and reset
    // only change the run state and answer 0.
    virtual int start();
    virtual int stop();
    virtual int setHeld();
    virtual int reset();
    // Reads the present values; the None kind reads nothing and answers 0.
    int update() override;
    // The signal choice's get and set callbacks.
    virtual int signalItemCB(ListItem& item, MStatus* status);
    virtual int setSignal(ListItem& item, MStatus* status);
    // Controller resources of the kind for the chosen signal(s).
    virtual int allocate(MStatus* status);
    virtual int signalChangedCB(Parameter& parameter, MStatus* status);
    // Enabled and reading a real signal.
    virtual int isActive();
    // The kind's sub-view for the meter windows: kind 0 the definition view of the
    // meter editor, kind 1 the display view of the meter display (through the
    // meter view factory). The None kind makes none. The caller owns the view.
    enum : int { ViewDefinition = 0, ViewDisplay = 1 };
    virtual QWidget* makeView(QWidget* parent, int kind);
    virtual int release();
    virtual int unit1ChangedCB(Parameter& parameter, MStatus* status);
    virtual int unit2ChangedCB(Parameter& parameter, MStatus* status);

    int enabledChangedCB(ListItem& item, MStatus* status);
    // 0 start, 1 held, 2 stop.
    int applyRunState(long state);

    void nameChanged() override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // A signal that a meter can read: set and not the System's "Undefined" signal.
    static bool isRealSignal(Signal* signal);

    short meterNumber = -1;
    long runState = Stopped;
    int16_t handle = 0;
    Text kindName;
    long kind = KindNone;
    OneOfList signalList;
    ObjectRef<Signal> signal;
    float value1 = 0.0f;
    Range range1;
    Number value1Number;
    float value2 = 0.0f;
    Range range2;
    Number value2Number;
    TwoState enabledList;
    long enabled = 1;

protected:
    void init();
    // Chooses the first entry of a signal choice through `choose` (a kind's own choice).
    void selectFirstSignal(OneOfList& list, int (Meter::*choose)(ListItem&, MStatus*));
    // Binds the choices' callbacks, each while its choice is unlocked.
    void connectCallbacks();
    void disconnectCallbacks();
    // The links to a real signal: user and use, the unit callback on its full scale
    // and the setup-change callback; `first` picks the first value's callbacks.
    void linkSignal(Signal* s, bool first);
    void unlinkSignal(Signal* s, bool first);
    // Sets a value and its Number; the value of a calculation without one (outside its
    // functions' domain) shows as none, never as the last number. Another reading the
    // Number refuses is logged once and the last value stays.
    void showValue(int which, float value);
    // A row whose signal is none (the "Undefined" signal): the no-value mark and no unit.
    void showNoSignal(int which);
    // The signal value `which` (1, 2) reads.
    virtual Signal* signalOf(int) const { return signal; }
    // Stops and closes a reduction handle (real controller mode) and clears it.
    void closeHandle(int16_t& h);
    // Closes a buffer handle the same way (a refused close is told) and clears it.
    void closeBuffer(int16_t& buffer);
    // The first entry of a signal choice, or none.
    static Signal* firstSignal(const OneOfList& list);
    // After reading: links and allocation again; a failure puts the meter in error.
    void reconnectSignal();
    // Frees the kind's controller handles (the reduction handle here).
    virtual void freeHandles();
    // A failed allocation: the handles freed, the log line with the controller status,
    // then 1290.
    int allocationFailed(const char16_t* format, MStatus* status);
    // Reads the Meter record (both versions); false when refused.
    bool readMeterRecord(VArchiver& archiver);
    void writeMeterRecord(VArchiver& archiver);
    // The choice over the System's "Signal Valid Plus Undefined" list.
    void takeSignalList(OneOfList& list, Signal* selected);
    bool realMode() const;
    // The item a signal choice shows for the signal `shown` (a get callback's body).
    static int showSignalItem(ListItem& item, Signal* shown, MStatus* status);

    // The view of class `viewClass` for this meter, at `width` x `height` dialog units.
    QWidget* viewOf(const char* viewClass, QWidget* parent, int width, int height);

    bool initialising_ = false;

private:
    ReadingLog readingLog1_;
    ReadingLog readingLog2_;
};
