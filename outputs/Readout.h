#pragma once
// Readout: an output that puts one chosen signal of the station on its analog output,
// scaled by a gain (the signal's units per volt) and shifted by an offset (volts),
// for an outside recorder or oscilloscope. Two states: no readout (the "Undefined"
// signal: gain and offset locked, not defined, the output at scale 0, offset 0 and
// no source) and reading out a signal (defined, mapped to the signal's channel).
// Choosing a signal starts it at gain 1 and offset 0; losing the signal (deleted or
// no longer defined) falls back to the first entry of the choice.

#include "outputs/OutputSignal.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"

class Signal;

class Readout : public OutputSignal
{
    CV_CLASS(Readout)
public:
    static constexpr int kReadoutFailed = 1166; // "Error in setting the readout output signal"
    static constexpr float kOffsetLimit = 1.0e30f;

    Readout();
    Readout(System* owner, short outputNumber, const Text* name);
    Readout(int, System* owner, short outputNumber, const Text* name);
    ~Readout() override;

    int releaseForReplacement(MStatus* status) override;
    // The base's records, then the signal read out with its scale and offset again.
    void resendRecords() override;
    void releaseLinks() override;

    // Scale, offset and source to the controller (run mode 3); 0 with 1166 when refused.
    int setReadout(float scale, float offset, MStatus* status);
    // The signal choice's handler; a signal the controller refuses leaves no readout.
    int signalChoiceCB(ListItem& item, MStatus* status);
    int scaleSetCB(float value, MStatus* status);
    int offsetSetCB(float value, MStatus* status);
    int signalChangedCB(Parameter& changed, MStatus* status);

    QWidget* makeView(QWidget* parent, int viewKind) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    Signal* getSignal() const { return signal; }
    // A signal that is not the absence of one (none, "Undefined").
    static bool isRealSignal(const Signal* signal);

    OneOfList signalChoice;
    ObjectRef<Signal> signal;
    Number scale;
    float scaleValue = 1.0f;
    Number offset;
    float offsetValue = 0.0f;
    Range offsetRange;

private:
    void initDefaults();
    void init();
    void connectCallbacks();
    void disconnectSignal();
    // The no-readout state with `none` as the signal.
    void clearReadout(Signal* none);
    // The output goes on reading out `kept` at the scale and offset it had (the
    // controller refused the signal chosen instead): the links, the shown numbers and
    // the choice follow it again.
    void keepSignal(Signal* kept);
    void restoreConnections();
    void followSignal();
    void writeLines(ReportWriter& sink, int width);
};
