#pragma once
// AccelCompSettings: the acceleration compensation of one input: the gain and the
// polarity that the input's channel of the acceleration-compensation card gets
// (AcpGainDac, AcpPhase). The compensated inputs (on a DC conditioner or on the
// external connector) each own one; it uses the input's number, status word and
// System (the card's slot and channel come from the firmware's acceleration table).
//
// The input class calls, at its matching steps:
//   new object:   initNew(); sendAccelComp(local status); connectCallbacks()
//   destructor:   the settings' own destructor (nothing is sent)
//   record:       putTo / getFrom for the fields after the base record; then, for
//                 every version read, restoreAfterLoad() (sends, connects)
//   hydraulics:   hydraulicsOnChanged(on) after the inherited behaviour
//   check:        checkAccelChannel(out) after the base class's check
//   report:       printTo(sink) after the base class's report
//   equality:     isEqual(other settings) with the base class's equality
// The views bind `accelGain` and `accelPolarityChoice` directly.

#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/TwoState.h"

class InputSignal;
class ListItem;
class MStatus;
class ReportWriter;
class VArchiver;

class AccelCompSettings
{
public:
    explicit AccelCompSettings(InputSignal& input);
    ~AccelCompSettings();
    AccelCompSettings(const AccelCompSettings&) = delete;
    AccelCompSettings& operator=(const AccelCompSettings&) = delete;

    // A new compensated input: the polarity from the channel's phase in the
    // acceleration table, gain 0.0.
    void initNew();
    // Sends gain and phase to the card (run mode 3); 1052 when the card refuses either.
    int sendAccelComp(MStatus* status);
    void connectCallbacks();
    void disconnectCallbacks();
    // The set callbacks of accelGain and accelPolarityChoice.
    int onGainSet(float gain, MStatus* status);
    int onPolarityChosen(ListItem& state, MStatus* status);
    // 1 while the input is one of the acceleration table's channels; else 1054 and 0.
    int checkAccelChannel(MStatus* out);
    // The polarity is locked while hydraulics are on; the gain stays editable.
    void hydraulicsOnChanged(long on);
    // After the fields were read (or refused): send them with a local status (a
    // failure puts the input in error) and connect the callbacks.
    void restoreAfterLoad();
    // "Accel Comp Gain" and "Polarity" in a group of their own.
    void printTo(ReportWriter& sink);
    // The fields of the record after the base record: polarity code, polarity
    // choice, gain value, gain range, gain.
    void putTo(VArchiver& archiver);
    void getFrom(VArchiver& archiver);
    int isEqual(const AccelCompSettings& other) const;

    short getAccelSlot() const;
    short getChannelIndex() const;

    Number accelGain;
    float accelGainValue = 0.0f;
    Range accelGainRange;
    TwoState accelPolarityChoice;
    long accelPolarity = 0;

private:
    // Shows the polarity code in the choice without sending it.
    void showPolarity();

    InputSignal& input_;
    bool connected_ = false;
};
