#pragma once
// Driver375: the driver of a 375/376 servo-valve, whose spool runs in an inner loop on
// the card (drive type 3, "375/376 Valve"). Besides the balance and dither of the 371
// drivers it sets the inner loop: spool zero, rate gain, inner-loop gain and phase,
// AC gain, the inner-loop polarity, the signal feeding the rate amplifier and whether
// the integrator is in the loop. Values are read from the card when the driver is
// built, sent at once when changed and all sent again after a configuration is read;
// the three set-up choices are locked while the hydraulics are on.

#include "control/valves/ValveDriver.h"

class Driver375 : public ValveDriver
{
    CV_CLASS(Driver375)
public:
    // The eight values and three choices, in the order of the card's record.
    enum Value : int {
        Balance = 0,
        DitherAmplitude,
        DitherFrequency,
        SpoolZero,
        RateGain,
        InnerLoopGain,
        InnerLoopPhase,
        AcGain,
        kValues
    };
    enum ChoiceIndex : int { InnerLoopPolarity = 0, RateInput, Integrator, kChoices };

    // For reading an archive.
    Driver375();
    Driver375(System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    Driver375(int, System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    ~Driver375() override;

    QWidget* makeView(QWidget* parent, int viewKind) override;
    int hydraulicsOnChanged(long on) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    int setBalance(float value, MStatus* status);
    int setDitherAmplitude(float value, MStatus* status);
    int setDitherFrequency(float value, MStatus* status);
    int setSpoolZero(float value, MStatus* status);
    int setRateGain(float value, MStatus* status);
    int setInnerLoopGain(float value, MStatus* status);
    int setInnerLoopPhase(float value, MStatus* status);
    int setAcGain(float value, MStatus* status);
    int innerLoopPolarityCB(ListItem& item, MStatus* status);
    int rateInputCB(ListItem& item, MStatus* status);
    int integratorCB(ListItem& item, MStatus* status);

    Number& value(Value v) { return values_[v].number; }
    float storedValue(Value v) const { return values_[v].value; }
    Range& range(Value v) { return values_[v].range; }
    TwoState& choice(ChoiceIndex c) { return choices_[c].state; }
    int choiceCode(ChoiceIndex c) const { return choices_[c].code; }
    Number& balance() { return value(Balance); }
    Number& ditherAmplitude() { return value(DitherAmplitude); }
    Number& ditherFrequency() { return value(DitherFrequency); }
    Number& spoolZero() { return value(SpoolZero); }
    Number& rateGain() { return value(RateGain); }
    Number& innerLoopGain() { return value(InnerLoopGain); }
    Number& innerLoopPhase() { return value(InnerLoopPhase); }
    Number& acGain() { return value(AcGain); }
    TwoState& innerLoopPolarity() { return choice(InnerLoopPolarity); }
    TwoState& rateInput() { return choice(RateInput); }
    TwoState& integrator() { return choice(Integrator); }

private:
    void initKind();
    void init();
    void connectCallbacks();
    void restoreController();
    // The code of a choice's item: its first entry's code for the first state name.
    int codeOf(ChoiceIndex c, const ListItem& item) const;
    int setValueOf(Value v, float value, MStatus* status);
    int setChoiceOf(ChoiceIndex c, const ListItem& item, MStatus* status);
    void writeLines(ReportWriter& writer);

    Setting values_[kValues];
    Choice choices_[kChoices];
};
