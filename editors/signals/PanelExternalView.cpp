/*
 * Extends the calculation row with a range choice and, for a load washer, a zero button. Whether
 * the button exists is settled in the constructor, so a row can only be rebound to an input that
 * agrees with it on that point.
 */
#include "editors/signals/PanelExternalView.h"

#include "platform/viewutil/NumberChoiceBox.h"
#include "platform/viewutil/TrigButton.h"
#include "signals/ExternalInput.h"

CV_REGISTER(PanelExternalView, PanelCalculationView)

PanelExternalView::PanelExternalView() = default;

PanelExternalView::PanelExternalView(ExternalInput* signal, QWidget* parent, int width, int height)
    : PanelCalculationView(signal, parent, width, height)
{
    if (signal && signal->isLoadWasher())
        zeroButton_ = new TrigButton(&signal->getAutoZeroTrigger(), Text(),
                                     VFrame::fractions(kZeroX, kZeroY, kZeroWidth, kZeroHeight), this);
    rangeChoice_ = new NumberChoiceBox(signal ? &signal->rangeList : nullptr,
                                       VFrame::fractions(kRangeX, kRangeY, kRangeWidth, kRangeHeight), this);
}

PanelExternalView::~PanelExternalView() = default;

bool PanelExternalView::shows(InputSignal& signal)
{
    // The zero button stands in the row of a load washer only.
    auto* external = cvCast<ExternalInput>(&signal);
    // Both sides are reduced to bool, so any nonzero isLoadWasher result counts alike. A load
    // washer offered to a row without the button gives true == false and is refused; an ordinary
    // input there gives false == false and is taken.
    return external && (external->isLoadWasher() != 0) == (zeroButton_ != nullptr);
}

void PanelExternalView::bindControls(InputSignal& signal)
{
    PanelCalculationView::bindControls(signal);
    // The cast relies on shows having found an ExternalInput before rebind came here.
    auto& external = static_cast<ExternalInput&>(signal);
    if (zeroButton_)
        zeroButton_->rebindParameter(&external.getAutoZeroTrigger());
    rangeChoice_->rebindParameter(&external.rangeList);
}
