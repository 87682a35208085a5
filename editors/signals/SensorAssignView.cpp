/*
 * Lets the operator choose from a list that the input builds on request and must be told to free.
 * The constructor takes that list and subscribes to the input's setup changes; OK hands the chosen
 * name to the input. The list box, the list and the input are let go in that order, both on
 * destruction and when the input announces its deletion.
 */
#include "editors/signals/SensorAssignView.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VButton.h"
#include "signals/SensorInputSignal.h"

#include <QApplication>

CV_REGISTER(SensorAssignView, VerifyModalDialog)

SensorAssignView::SensorAssignView() = default;

SensorAssignView::SensorAssignView(SensorInputSignal* model, QWidget* owner, const VFont* font, int x, int y)
    : VerifyModalDialog(font, x, y, 180, 36, owner), model_(model)
{
    // The list is built afresh from the sensor files, the input's sensor chosen.
    sensorList_ = model_ ? model_->getSensorList() : nullptr;
    if (model_)
        model_->conSetupChangeCB(this, &SensorAssignView::modelChanged);
    setTitle(Text::resource(3422));
    caption_ = new StrTextBox(3420, VFrame::fractions(0.02, 0.08, 0.35, 0.36), this);
    sensorBox_ = new ChoiceBox(sensorList_, VFrame::fractions(0.40, 0.08, 0.55, 0.36), this);
    calibrationButton_ = new VButton(Text::resource(3424), VFrame::fractions(0.55, 0.56, 0.40, 0.40), this);
    calibrationButton_->setHandler([this] { showCalibrationInfo(); });
    setInitialFocusObj(sensorBox_);
}

SensorAssignView::~SensorAssignView()
{
    // The handler captures this, so it is taken off before the dialog goes.
    if (calibrationButton_)
        calibrationButton_->setHandler(nullptr);
    // The box lets go of the list before the input frees it. forgetModel comes later because it
    // clears model_, through which the list is freed.
    if (sensorBox_)
        sensorBox_->setup(nullptr);
    if (model_)
        model_->freeSensorList();
    forgetModel();
    destructorEndModal();
}

void SensorAssignView::forgetModel()
{
    if (model_)
        model_->disconSetupChangeCB(this, &SensorAssignView::modelChanged);
    model_ = nullptr;
}

int SensorAssignView::modelChanged(Parameter& changed, MStatus*)
{
    // The input is going (its slot took another type): the dialog ends with it.
    if (!changed.isDeleting())
        return 1;
    if (sensorBox_)
        sensorBox_->setup(nullptr);
    if (model_)
        model_->freeSensorList();
    // With list and model both null, a later OK or calibration request returns early, and the
    // destructor does not free the list a second time.
    sensorList_ = nullptr;
    forgetModel();
    destructorEndModal();
    return 1;
}

int SensorAssignView::applyChanges(MStatus* status)
{
    // With nothing to choose from, OK counts as done and the input is left alone.
    if (!model_ || !sensorList_ || sensorList_->getCount() == 0)
        return 1;
    // The pick carries only the name; its object is null.
    ListItem pick(sensorList_->getSelectedName(), nullptr);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MStatus local;
    MStatus* result = status ? status : &local;
    model_->selectSensor(&pick, result);
    QApplication::restoreOverrideCursor();
    // Returns 0 only when the caller's own status reports a failure.
    return status && !status->isOk() ? 0 : 1;
}

int SensorAssignView::showCalibrationInfo()
{
    if (!model_ || !sensorList_)
        return 1;
    const Text name = sensorList_->getSelectedName();
    Text info;
    MStatus local;
    model_->getCalibrationInfo(name, info, &local);
    Modal::messageBox(this, info, name, MessageBoxFlags::Ok | MessageBoxFlags::IconInformation);
    return 1;
}
