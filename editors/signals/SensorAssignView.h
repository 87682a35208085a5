#pragma once
// SensorAssignView: the "Assign Sensor" dialog. The operator picks one of the
// sensors the input offers, may look at the pick's calibration information, and
// assigns it with OK; nothing changes in the input before OK succeeds. The dialog
// ends when the input it edits goes.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/VerifyModalDialog.h"

class ChoiceBox;
class OneOfList;
class Parameter;
class SensorInputSignal;
class StrTextBox;
class VButton;

class SensorAssignView : public VerifyModalDialog
{
    CV_CLASS(SensorAssignView)
public:
    SensorAssignView();
    SensorAssignView(SensorInputSignal* model, QWidget* owner, const VFont* font, int x, int y);
    ~SensorAssignView() override;

    int showCalibrationInfo();
    int modelChanged(Parameter& changed, MStatus* status);

    ChoiceBox* sensorBox() const { return sensorBox_; }
    VButton* calibrationButton() const { return calibrationButton_; }
    SensorInputSignal* getModel() const { return model_; }

protected:
    int applyChanges(MStatus* status) override;

private:
    void forgetModel();

    ObjectRef<SensorInputSignal> model_;
    ObjectRef<OneOfList> sensorList_;
    ChoiceBox* sensorBox_ = nullptr;
    StrTextBox* caption_ = nullptr;
    VButton* calibrationButton_ = nullptr;
};
