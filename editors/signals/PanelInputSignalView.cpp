/*
 * Extends the calculation row with a zero button and a range choice for a CondInputSignal. Both
 * controls are built whatever the signal, so the class of the input is all that shows has to
 * check.
 */
#include "editors/signals/PanelInputSignalView.h"

#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/TrigButton.h"
#include "signals/CondInputSignal.h"

CV_REGISTER(PanelInputSignalView, PanelCalculationView)

PanelInputSignalView::PanelInputSignalView() = default;

PanelInputSignalView::PanelInputSignalView(CondInputSignal* signal, QWidget* parent, int width, int height)
    : PanelCalculationView(signal, parent, width, height)
{
    zeroButton_ = new TrigButton(signal ? &signal->autoZeroTrigger : nullptr, Text(),
                                 VFrame::fractions(kZeroX, kZeroY, kZeroWidth, kZeroHeight), this);
    // The caption comes from a numbered text, not from the signal, so bindControls has no need to
    // set it again.
    zeroButton_->setButtonText(5414);
    rangeChoice_ = new NumberChoiceBox(signal ? &signal->rangeList : nullptr,
                                       VFrame::fractions(kRangeX, kRangeY, kRangeWidth, kRangeHeight), this);
}

PanelInputSignalView::~PanelInputSignalView() = default;

bool PanelInputSignalView::shows(InputSignal& signal)
{
    return cvCast<CondInputSignal>(&signal) != nullptr;
}

void PanelInputSignalView::bindControls(InputSignal& signal)
{
    // The base step moves the name, reading and unit; leaving it out would keep those three on the
    // former signal while the two controls below show the new one.
    PanelCalculationView::bindControls(signal);
    auto& conditioned = static_cast<CondInputSignal&>(signal);
    zeroButton_->rebindParameter(&conditioned.autoZeroTrigger);
    rangeChoice_->rebindParameter(&conditioned.rangeList);
}
