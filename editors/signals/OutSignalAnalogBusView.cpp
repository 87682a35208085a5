/*
 * Lays out two captions and two choice boxes that edit the device list and the signal list of an
 * AnalogBus output. The group stores no selection of its own, so following another output only
 * means pointing both boxes at that output's lists, which rebind does.
 */
#include "editors/signals/OutSignalAnalogBusView.h"

#include "outputs/AnalogBus.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(OutSignalAnalogBusView, CtrlGroupBox)

OutSignalAnalogBusView::OutSignalAnalogBusView() = default;

OutSignalAnalogBusView::OutSignalAnalogBusView(AnalogBus* output, QWidget* parent, int width, int height)
    : CtrlGroupBox(4410, VFrame::fromSize(width, height), parent), output_(output)
{
    deviceCaption_ = new StrTextBox(4411, VFrame::fractions(0.01, 0.27, 0.295, 0.3), this);
    signalCaption_ = new StrTextBox(4412, VFrame::fractions(0.01, 0.63, 0.295, 0.3), this);
    deviceBox_ = new ChoiceBox(output_ ? output_->getDeviceList() : nullptr,
                               VFrame::fractions(0.35, 0.27, 0.625, 0.3), this);
    signalBox_ = new ChoiceBox(output_ ? output_->getSignalList() : nullptr,
                               VFrame::fractions(0.35, 0.62, 0.625, 0.3), this);
}

OutSignalAnalogBusView::~OutSignalAnalogBusView() = default;

bool OutSignalAnalogBusView::rebind(VObject* model)
{
    auto* output = cvCast<AnalogBus>(model);
    // The sized constructor makes both boxes together, so testing deviceBox_ covers signalBox_
    // too. A refusal comes before anything is changed.
    if (!output || !output_ || !deviceBox_)
        return false;
    output_ = output;
    deviceBox_->rebindParameter(output_->getDeviceList());
    signalBox_->rebindParameter(output_->getSignalList());
    return true;
}
