#pragma once
// PanelInputSignalView: the display row of an input on a conditioner card: name,
// reading, unit, the auto-zero button "A" and the sensor range choice.

#include "editors/signals/PanelCalculationView.h"

class CondInputSignal;
class NumberChoiceBox;

class PanelInputSignalView : public PanelCalculationView
{
    CV_CLASS(PanelInputSignalView)
public:
    PanelInputSignalView();
    PanelInputSignalView(CondInputSignal* signal, QWidget* parent, int width, int height);
    ~PanelInputSignalView() override;

    TrigButton* zeroButton() const { return zeroButton_; }
    NumberChoiceBox* rangeChoice() const { return rangeChoice_; }

protected:
    bool shows(InputSignal& signal) override;
    void bindControls(InputSignal& signal) override;

private:
    TrigButton* zeroButton_ = nullptr;
    NumberChoiceBox* rangeChoice_ = nullptr;
};
