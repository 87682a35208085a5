/*
 * Binds a name button, a reading and a unit box to parameters of one InputSignal, and keeps the
 * button's caption in step through the name trigger's setup-change callback. rebind holds the
 * fixed sequence for derived rows as well: shows decides whether the input suits the row, the
 * callback moves to the new signal, then bindControls moves the controls. Derived rows override
 * those two steps and leave rebind as it is.
 */
#include "editors/signals/PanelCalculationView.h"

#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"
#include "signals/CalculatedInput.h"
#include "signals/InputSignal.h"

CV_REGISTER(PanelCalculationView, CtrlContainer)

PanelCalculationView::PanelCalculationView() = default;

PanelCalculationView::PanelCalculationView(InputSignal* signal, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), signal_(signal)
{
    Trigger* trigger = signal_ ? &signal_->nameTrigger : nullptr;
    nameButton_ = new TrigButton(trigger, nameOf(signal_), VFrame::fractions(0.005, 0.05, 0.265, 0.9), this);
    valueBox_ = new TextBxView(signal_ ? &signal_->valueNumber : nullptr, 0,
                               VFrame::fractions(0.28, 0.15, 0.165, 0.7), this);
    // A reading shows the digits its signal's full scale can mean.
    valueBox_->setNumberFormat(1);
    unitBox_ = new TextBxView(signal_ ? &signal_->unitList : nullptr,
                              VFrame::fractions(0.45, 0.15, 0.175, 0.7), this);
    if (signal_)
        signal_->nameTrigger.conSetupChangeCB(this, &PanelCalculationView::nameChanged);
}

// The callback points at this row, so it must be off the signal's trigger before the row is gone.
PanelCalculationView::~PanelCalculationView()
{
    if (signal_)
        signal_->nameTrigger.disconSetupChangeCB(this, &PanelCalculationView::nameChanged);
}

int PanelCalculationView::nameChanged(Parameter& trigger, MStatus*)
{
    if (nameButton_)
        nameButton_->setButtonText(trigger.getParmName());
    return 1;
}

Text PanelCalculationView::nameOf(InputSignal* signal)
{
    return signal ? signal->nameTrigger.getParmName() : Text();
}

// Decides by class alone: this plain row takes calculated inputs only, although signal_ can hold
// other inputs for the derived rows.
bool PanelCalculationView::shows(InputSignal& signal)
{
    return cvCast<CalculatedInput>(&signal) != nullptr;
}

bool PanelCalculationView::rebind(VObject* model)
{
    // No model suits only a row that has no signal; a row showing one refuses and stays unchanged.
    if (!model)
        return signal_ == nullptr;
    auto* signal = cvCast<InputSignal>(model);
    if (!signal || !shows(*signal))
        return false;
    if (signal_)
        signal_->nameTrigger.disconSetupChangeCB(this, &PanelCalculationView::nameChanged);
    signal_ = signal;
    signal_->nameTrigger.conSetupChangeCB(this, &PanelCalculationView::nameChanged);
    // Called only after shows has accepted the signal, which lets an override cast it to its own
    // input class without testing again.
    bindControls(*signal_);
    return true;
}

void PanelCalculationView::bindControls(InputSignal& signal)
{
    nameButton_->rebindParameter(&signal.nameTrigger);
    // nameChanged runs on later changes only, so the caption for the newly bound signal is set
    // here.
    nameButton_->setButtonText(nameOf(&signal));
    valueBox_->rebindParameter(&signal.valueNumber);
    unitBox_->rebindParameter(&signal.unitList);
}
