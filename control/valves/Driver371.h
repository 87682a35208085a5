#pragma once
// Driver371: the driver of one 371 servo-valve (drive type 1, "371 Valve"): on top
// of the ValveDriver it adjusts the valve balance and the dither amplitude and
// frequency. Every value is read from the card when the driver is built, every
// change goes to the card at once (a refusal keeps the old value), and everything is
// sent again after a configuration is read. The dither frequency lies between the
// master oscillator frequency / 512 and / 2, fixed when the driver is built.

#include "control/valves/ValveDriver.h"

class Driver371 : public ValveDriver
{
    CV_CLASS(Driver371)
public:
    // For reading an archive.
    Driver371();
    Driver371(System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    Driver371(int, System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    ~Driver371() override;

    QWidget* makeView(QWidget* parent, int viewKind) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    int setBalanceA(float value, MStatus* status);
    int setDitherAmplitude(float value, MStatus* status);
    int setDitherFrequency(float value, MStatus* status);

    Number& balanceA() { return balance_.number; }
    Number& ditherAmplitude() { return ditherAmplitude_.number; }
    Number& ditherFrequency() { return ditherFrequency_.number; }
    Range& balanceRange() { return balance_.range; }
    Range& ditherFrequencyRange() { return ditherFrequency_.range; }
    float balanceAValue() const { return balance_.value; }
    float ditherAmplitudeValue() const { return ditherAmplitude_.value; }
    float ditherFrequencyValue() const { return ditherFrequency_.value; }

private:
    void initKind();
    void init();
    void connectCallbacks();
    void restoreController();
    void writeLines(ReportWriter& writer);

    Setting balance_;
    Setting ditherAmplitude_;
    Setting ditherFrequency_;
};
