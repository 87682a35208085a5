/*
 * Makes the zero and sensor controls for a conditioned input and keeps them bound to it. buildZero
 * must run before buildSensor, because the latter ends in connectInput, which attaches the two
 * callbacks and sets the visibility of the zero controls. rebind leaves the old input before it
 * moves the controls to the new one, and inputChangedCB empties them when the input is being
 * deleted. connected_ records whether the callbacks are attached.
 */
#include "editors/signals/CondAdjustControls.h"

#include "platform/viewutil/ExclusiveListGrp.h"
#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/RangeButton.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/TrigButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/CondInputSignal.h"

namespace {

// The symbol of the unit that the operator's unit table gives the zero value's
// dimension, taken once when the view is made.
Text zeroUnitSymbol(const CondInputSignal* input)
{
    // No input, or a zero value without a range, gives an empty text and so a blank label.
    const Range* range = input ? input->zeroOffsetNumber.getRange() : nullptr;
    return range ? range->getDimension().unit().symbol() : Text();
}

} // namespace

void CondAdjustControls::buildZero(CtrlContainer* view)
{
    SubRangeNumber* zero = input_ ? &input_->zeroOffsetNumber : nullptr;
    zeroList = new ExclusiveListGrp(input_ ? &input_->zeroLock : nullptr, 3440,
                                    VFrame::fractions(0, 0, 0.49, 1.0), view);
    zeroList->createListButtons(0.05, 0.15, 0.90, 0.16, 1);
    unitLabel = new StrTextBox(zeroUnitSymbol(input_), VFrame::fractions(0.85, 0.36, 0.12, 0.15), zeroList);
    rangeButton = new RangeButton(zero, VFrame::fractions(0.02, 0.33, 0.40, 0.19), zeroList);
    zeroLine = new VfyEditLineView(zero, VFrame::fractions(0.43, 0.33, 0.40, 0.19), zeroList);
    // Lies over the edit line, with the same left edge 0.43 and width 0.40, since zeroChangedCB
    // shows one of the two at a time.
    zeroBox = new TextBxView(zero, 0, VFrame::fractions(0.43, 0.35, 0.40, 0.17), zeroList);
    zeroBar = new NumberScrollBar(zero, VFrame::fractions(0.02, 0.55, 0.96, 0.12), zeroList);
    Trigger* autoZero = input_ ? &input_->autoZeroTrigger : nullptr;
    autoZeroButton = new TrigButton(autoZero, autoZero ? autoZero->getParmName() : Text(),
                                    VFrame::fractions(0.20, 0.75, 0.60, 0.18), zeroList);
}

void CondAdjustControls::buildSensor(CtrlContainer* view)
{
    sensorGroup = new CtrlGroupBox(3420, VFrame::fractions(0.50, 0.41, 0.50, 0.59), view);
    outputLabel = new StrTextBox(3445, VFrame::fractions(0.05, 0.05, 0.30, 0.40), sensorGroup);
    outputBox = new TextBxView(input_ ? &input_->valueNumber : nullptr, 0,
                               VFrame::fractions(0.375, 0.05, 0.30, 0.40), sensorGroup);
    // A reading shows the digits its signal's full scale can mean.
    outputBox->setNumberFormat(1);
    unitBox = new TextBxView(input_ ? &input_->unitList : nullptr, VFrame::fractions(0.68, 0.05, 0.30, 0.40),
                             sensorGroup);
    rangeLabel = new StrTextBox(3447, VFrame::fractions(0.05, 0.55, 0.30, 0.40), sensorGroup);
    rangeChoice = new NumberChoiceBox(input_ ? &input_->rangeList : nullptr,
                                      VFrame::fractions(0.375, 0.55, 0.60, 0.40), sensorGroup);
    connectInput();
    sensorGroup->show();
}

int CondAdjustControls::zeroChangedCB(Parameter& zero, MStatus*)
{
    // The read-only box and the edit line get opposite visibility from this one flag, so they
    // cannot both be switched on here.
    const bool locked = zero.isLocked() != 0;
    if (zeroBox)
        zeroBox->setVisible(locked);
    if (zeroLine)
        zeroLine->setVisible(!locked);
    return 1;
}

int CondAdjustControls::inputChangedCB(Parameter&, MStatus*)
{
    // Other setup changes of the input are ignored. On deletion the order matters: release needs
    // input_ to reach the callbacks, so the pointer is cleared last.
    if (input_ && input_->isDeleting()) {
        release();
        unbindControls();
        input_ = nullptr;
    }
    return 1;
}

void CondAdjustControls::connectInput()
{
    if (input_) {
        input_->zeroOffsetNumber.conSetupChangeCB(this, &CondAdjustControls::zeroChangedCB);
        input_->conSetupChangeCB(this, &CondAdjustControls::inputChangedCB);
        connected_ = true;
        // Called directly so that the controls match the lock at once, without waiting for the
        // next setup change.
        zeroChangedCB(input_->zeroOffsetNumber, nullptr);
    } else {
        // There is no lock to ask, so the box is hidden directly; otherwise it would cover the
        // edit line. It must exist by now.
        zeroBox->hide();
    }
}

void CondAdjustControls::release()
{
    // Makes a repeated call harmless: the destructor comes here even after inputChangedCB has
    // already released the input.
    if (!connected_ || !input_)
        return;
    connected_ = false;
    input_->zeroOffsetNumber.disconSetupChangeCB(this, &CondAdjustControls::zeroChangedCB);
    input_->disconSetupChangeCB(this, &CondAdjustControls::inputChangedCB);
}

void CondAdjustControls::rebind(CondInputSignal* input)
{
    // Must come before the assignment, because release disconnects from whatever input_ refers to
    // at that moment.
    release();
    input_ = input;
    SubRangeNumber* zero = input_ ? &input_->zeroOffsetNumber : nullptr;
    // From here on the controls are used without null tests, so both build methods must have run.
    zeroList->setup(input_ ? &input_->zeroLock : nullptr);
    const Text symbol = zeroUnitSymbol(input_);
    // The label holds a copy of the symbol, not a binding, so it has to be refreshed by hand. It
    // is left untouched when both inputs have the same unit.
    if (unitLabel->getText() != symbol)
        unitLabel->putText(symbol);
    rangeButton->setupNumber(zero);
    zeroLine->setupNumber(zero);
    zeroBox->setupNumber(zero);
    zeroBar->setupNumber(zero);
    autoZeroButton->setup(input_ ? &input_->autoZeroTrigger : nullptr);
    outputBox->setupNumber(input_ ? &input_->valueNumber : nullptr);
    unitBox->setupOneOfList(input_ ? &input_->unitList : nullptr);
    rangeChoice->setup(input_ ? &input_->rangeList : nullptr);
    connectInput();
}

void CondAdjustControls::unbindControls()
{
    // The controls stay in the view with empty bindings. The labels hold plain text, so there is
    // nothing to detach from them.
    if (zeroList)
        zeroList->setup(nullptr);
    if (rangeButton)
        rangeButton->setupNumber(nullptr);
    if (zeroLine)
        zeroLine->setupNumber(nullptr);
    if (zeroBox)
        zeroBox->setupNumber(nullptr);
    if (zeroBar)
        zeroBar->setupNumber(nullptr);
    if (autoZeroButton)
        autoZeroButton->setup(nullptr);
    if (outputBox)
        outputBox->setupNumber(nullptr);
    if (unitBox)
        unitBox->setupOneOfList(nullptr);
    if (rangeChoice)
        rangeChoice->setup(nullptr);
}
