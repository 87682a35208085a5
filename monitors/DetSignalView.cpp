/*
 * Builds one table row for an input signal. Name and unit come from the signal itself, the two
 * limits and their actions from its limit detector. The constructor records in withDetector_
 * whether a detector was there, and rebind accepts only signals that agree with it.
 */
#include "monitors/DetSignalView.h"

#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/InputSignal.h"

CV_REGISTER(DetSignalView, CtrlContainer)

DetSignalView::DetSignalView() = default;

// AdjustLimitsView uses this lookup too, so both views find the detector in the same way.
LimitDetector* DetSignalView::detectorOf(InputSignal* signal)
{
    return signal ? cvCast<LimitDetector>(signal->limitDetector) : nullptr;
}

DetSignalView::DetSignalView(InputSignal* signal, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), signal_(signal)
{
    LimitDetector* d = detectorOf(signal);
    withDetector_ = d != nullptr;
    name_ = new TextBxView(signal ? &signal->getNameParm() : nullptr, VFrame::fractions(0.005, 0.2, 0.155, 0.6), this);
    upper_ = new VfyEditLineView(d ? &d->getUpperLimit() : nullptr, VFrame::fractions(0.165, 0.1, 0.13, 0.75), this);
    upperAction_ = new ChoiceBox(d ? &d->getActionChoice() : nullptr, VFrame::fractions(0.295, 0.1, 0.225, 0.825), this);
    lower_ = new VfyEditLineView(d ? &d->getLowerLimit() : nullptr, VFrame::fractions(0.525, 0.1, 0.13, 0.75), this);
    lowerAction_ =
        new ChoiceBox(d ? &d->getLowerActionChoice() : nullptr, VFrame::fractions(0.655, 0.1, 0.225, 0.825), this);
    unit_ = new TextBxView(signal ? &signal->unitList : nullptr, VFrame::fractions(0.88, 0.2, 0.12, 0.6), this);
    // Only the four detector cells are disabled; the name and unit still show the signal.
    if (!d)
        for (VWindow* cell : {static_cast<VWindow*>(upper_), static_cast<VWindow*>(upperAction_),
                              static_cast<VWindow*>(lower_), static_cast<VWindow*>(lowerAction_)})
            cell->enable(0);
}

DetSignalView::~DetSignalView() = default;

bool DetSignalView::rebind(VObject* model)
{
    auto* signal = cvCast<InputSignal>(model);
    if (!signal || !signal_)
        return false;
    // The cells of a signal without a limit detector are empty and disabled: a row made
    // with them is not one made without.
    LimitDetector* d = detectorOf(signal);
    // A row made with a detector has withDetector_ true; for a signal without one the test is
    // false != true, and the row is refused. This matters because rebind never enables or disables
    // cells.
    if ((d != nullptr) != withDetector_)
        return false;
    // Reached only after every check has passed, so a refused row still shows its old signal.
    signal_ = signal;
    name_->rebindParameter(&signal->getNameParm());
    upper_->rebindParameter(d ? &d->getUpperLimit() : nullptr);
    upperAction_->rebindParameter(d ? &d->getActionChoice() : nullptr);
    lower_->rebindParameter(d ? &d->getLowerLimit() : nullptr);
    lowerAction_->rebindParameter(d ? &d->getLowerActionChoice() : nullptr);
    unit_->rebindParameter(&signal->unitList);
    return true;
}
