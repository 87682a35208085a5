#pragma once
// Valve371: the "Valve Adjustments" panel of a 371 valve in the drive window: valve
// balance A (left), dither amplitude and frequency (right), and the Setup button that
// opens the driver's setup container below. The balance bar does not page.

#include "editors/control/ValvePanelParts.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class Driver371;

class Valve371 : public CtrlGroupBox
{
    CV_CLASS(Valve371)
public:
    enum Row { BalanceA = 0, DitherAmplitude = 1, DitherFrequency = 2, Rows = 3 };

    Valve371();
    Valve371(Driver371* driver, QWidget* parent, int width, int height);
    ~Valve371() override;

    // Shows another driver of its kind in place (none only for a panel made for none).
    bool rebind(VObject* model) override;

    const ValvePanelParts::ValueRow& row(int r) const { return rows_[r]; }
    TrigButton* setupButton() const { return setup_; }

private:
    ObjectRef<Driver371> driver_;
    ValvePanelParts::ValueRow rows_[Rows];
    TrigButton* setup_ = nullptr;
};
