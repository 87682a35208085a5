#pragma once
// PanelExternalView: the display row of an external input: name, reading, unit,
// a zero button when the input is a load washer (decided as the row is built) and
// the sensor range choice.

#include "editors/signals/PanelCalculationView.h"

class ExternalInput;
class NumberChoiceBox;

class PanelExternalView : public PanelCalculationView
{
    CV_CLASS(PanelExternalView)
public:
    PanelExternalView();
    PanelExternalView(ExternalInput* signal, QWidget* parent, int width, int height);
    ~PanelExternalView() override;

    TrigButton* zeroButton() const { return zeroButton_; }
    NumberChoiceBox* rangeChoice() const { return rangeChoice_; }

protected:
    bool shows(InputSignal& signal) override;
    void bindControls(InputSignal& signal) override;

private:
    TrigButton* zeroButton_ = nullptr;
    NumberChoiceBox* rangeChoice_ = nullptr;
};
