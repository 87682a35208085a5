#pragma once
// Valve375: the "Valve Adjustments" panel of a 375/376 (inner-loop) valve: balance,
// dither amplitude and frequency and spool zero (left), AC gain, rate gain, inner
// loop gain and inner loop phase (right), and the Setup button. Only the dither bars
// page.

#include "editors/control/ValvePanelParts.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class Driver375;

class Valve375 : public CtrlGroupBox
{
    CV_CLASS(Valve375)
public:
    enum Row {
        Balance = 0,
        DitherAmplitude,
        DitherFrequency,
        SpoolZero,
        AcGain,
        RateGain,
        InnerLoopGain,
        InnerLoopPhase,
        Rows
    };

    Valve375();
    Valve375(Driver375* driver, QWidget* parent, int width, int height);
    ~Valve375() override;

    // Shows another driver of its kind in place (none only for a panel made for none).
    bool rebind(VObject* model) override;

    const ValvePanelParts::ValueRow& row(int r) const { return rows_[r]; }
    TrigButton* setupButton() const { return setup_; }

private:
    ObjectRef<Driver375> driver_;
    ValvePanelParts::ValueRow rows_[Rows];
    TrigButton* setup_ = nullptr;
};
