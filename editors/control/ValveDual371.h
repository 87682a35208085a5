#pragma once
// ValveDual371: the "Valve Adjustments" panel of a dual 371 valve: valve balance A and
// B (left), dither amplitude and frequency (right) and the Setup button. Balance B
// follows its lock (the driver locks it while the balance controls are combined).
// The balance bars do not page.

#include "editors/control/ValvePanelParts.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class DriverDual371;

class ValveDual371 : public CtrlGroupBox
{
    CV_CLASS(ValveDual371)
public:
    enum Row { BalanceA = 0, BalanceB = 1, DitherAmplitude = 2, DitherFrequency = 3, Rows = 4 };

    ValveDual371();
    ValveDual371(DriverDual371* driver, QWidget* parent, int width, int height);
    ~ValveDual371() override;

    // Shows another driver of its kind in place (none only for a panel made for none).
    bool rebind(VObject* model) override;

    const ValvePanelParts::ValueRow& row(int r) const { return rows_[r]; }
    TrigButton* setupButton() const { return setup_; }

private:
    ObjectRef<DriverDual371> driver_;
    ValvePanelParts::ValueRow rows_[Rows];
    TrigButton* setup_ = nullptr;
};
