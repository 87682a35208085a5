#pragma once
// DriverDual371: the driver of two 371 servo-valves on one card (drive type 2,
// "Dual 371 Valve"): the balance of each valve, whether the two are balanced
// separately or together (Combined locks balance B), and the dither amplitude and
// frequency shared by both. Values are read from the card when the driver is built,
// sent at once when changed and sent again after a configuration is read; the
// balance selection is locked while the hydraulics are on.

#include "control/valves/ValveDriver.h"

class DriverDual371 : public ValveDriver
{
    CV_CLASS(DriverDual371)
public:
    enum : int { Separate = 0, Combined = 1 };
    static constexpr long kBalanceSelectionError = 1144;

    // For reading an archive.
    DriverDual371();
    DriverDual371(System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    DriverDual371(int, System* owner, ControllerCtrlChan* channel, short channelNumber, int polarity);
    ~DriverDual371() override;

    QWidget* makeView(QWidget* parent, int viewKind) override;
    int hydraulicsOnChanged(long on) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    int setBalanceA(float value, MStatus* status);
    int setBalanceB(float value, MStatus* status);
    int balanceSelectionCB(ListItem& item, MStatus* status);
    // The balance selection code (0 Separate, 1 Combined) to the card; 1144 when
    // refused. Balance B is locked while Combined, once the card took it.
    int setBalanceSelection(int code, MStatus* status);
    int setDitherAmplitude(float value, MStatus* status);
    int setDitherFrequency(float value, MStatus* status);

    Number& balanceA() { return balanceA_.number; }
    Number& balanceB() { return balanceB_.number; }
    TwoState& balanceControls() { return balanceSelection_.state; }
    int balanceSelectionCode() const { return balanceSelection_.code; }
    Number& ditherAmplitude() { return ditherAmplitude_.number; }
    Number& ditherFrequency() { return ditherFrequency_.number; }
    Range& balanceRange() { return balanceA_.range; }
    Range& ditherFrequencyRange() { return ditherFrequency_.range; }
    float balanceAValue() const { return balanceA_.value; }
    float balanceBValue() const { return balanceB_.value; }
    float ditherAmplitudeValue() const { return ditherAmplitude_.value; }

private:
    void initKind();
    void init();
    void connectCallbacks();
    void restoreController();
    // Balance B follows the selection code: locked while Combined.
    void lockBalanceB();
    void writeLines(ReportWriter& writer);

    // Balance A's range is the one range of both balances.
    Setting balanceA_;
    Setting balanceB_;
    Choice balanceSelection_;
    Setting ditherAmplitude_;
    Setting ditherFrequency_;
};
