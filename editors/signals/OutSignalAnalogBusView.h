#pragma once
// OutSignalAnalogBusView: the "Analog Bus" group of an analog-bus output: the
// device it is attached to (never the other analog-bus output's; "Disconnect"
// always offered) and the device's signal.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/CtrlContainer.h"

class AnalogBus;
class ChoiceBox;
class StrTextBox;

class OutSignalAnalogBusView : public CtrlGroupBox
{
    CV_CLASS(OutSignalAnalogBusView)
public:
    OutSignalAnalogBusView();
    OutSignalAnalogBusView(AnalogBus* output, QWidget* parent, int width, int height);
    ~OutSignalAnalogBusView() override;

    // Kept over File > Open: binds both choices to `model`, an analog-bus output;
    // anything else is refused.
    bool rebind(VObject* model) override;

    ChoiceBox* deviceBox() const { return deviceBox_; }
    ChoiceBox* signalBox() const { return signalBox_; }

private:
    ObjectRef<AnalogBus> output_;
    StrTextBox* deviceCaption_ = nullptr;
    ChoiceBox* deviceBox_ = nullptr;
    StrTextBox* signalCaption_ = nullptr;
    ChoiceBox* signalBox_ = nullptr;
};
