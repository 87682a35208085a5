/*
 * Shows the upper and lower limits of one input signal, each with a unit, an edit line, a scroll
 * bar and an action. setSignal does the work: its first call with a signal creates the eight value
 * controls, and later calls bind those same controls to other parameters. The labels don't depend
 * on a signal and are made in the constructor.
 */
#include "monitors/AdjustLimitsView.h"

#include "monitors/DetSignalView.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/InputSignal.h"

CV_REGISTER(AdjustLimitsView, CtrlGroupBox)

AdjustLimitsView::AdjustLimitsView() = default;

AdjustLimitsView::AdjustLimitsView(InputSignal* signal, QWidget* parent, int width, int height)
    : CtrlGroupBox(3432, VFrame(0, 0, width, height), parent)
{
    new StrTextBox(3435, VFrame::fractions(0.01, 0.17, 0.25, 0.16), this);
    new StrTextBox(3434, VFrame::fractions(0.01, 0.6, 0.25, 0.16), this);
    new StrTextBox(3433, VFrame::fractions(0.62, 0.16, 0.37, 0.16), this);
    new StrTextBox(3433, VFrame::fractions(0.62, 0.58, 0.37, 0.16), this);
    setSignal(signal);
}

AdjustLimitsView::~AdjustLimitsView() = default;

void AdjustLimitsView::setSignal(InputSignal* signal)
{
    shownSignal_ = signal;
    // A null signal disables the group and creates nothing, so controlsBuilt_ stays false when the
    // first signal is still to come.
    if (!signal) {
        enable(0);
        return;
    }
    // The detector may be missing, and the four parameters below are then null. The units come
    // from the signal itself and are bound either way.
    LimitDetector* d = DetSignalView::detectorOf(signal);
    Number* upperLimit = d ? &d->getUpperLimit() : nullptr;
    Number* lowerLimit = d ? &d->getLowerLimit() : nullptr;
    OneOfList* upperAction = d ? &d->getActionChoice() : nullptr;
    OneOfList* lowerAction = d ? &d->getLowerActionChoice() : nullptr;
    if (!controlsBuilt_) {
        upper_.unit = new TextBxView(&signal->unitList, VFrame::fractions(0.45, 0.16, 0.16, 0.175), this);
        lower_.unit = new TextBxView(&signal->unitList, VFrame::fractions(0.45, 0.58, 0.16, 0.175), this);
        upper_.line = new VfyEditLineView(upperLimit, VFrame::fractions(0.27, 0.15, 0.17, 0.2), this);
        upper_.bar = new NumberScrollBar(upperLimit, VFrame::fractions(0.015, 0.37, 0.56, 0.13), this);
        upper_.action = new ChoiceBox(upperAction, VFrame::fractions(0.62, 0.34, 0.37, 0.2), this);
        lower_.line = new VfyEditLineView(lowerLimit, VFrame::fractions(0.27, 0.57, 0.17, 0.2), this);
        lower_.bar = new NumberScrollBar(lowerLimit, VFrame::fractions(0.015, 0.8, 0.56, 0.13), this);
        lower_.action = new ChoiceBox(lowerAction, VFrame::fractions(0.62, 0.75, 0.37, 0.2), this);
        controlsBuilt_ = true;
        // Qt keeps a child hidden when it is added to a parent that is already visible. That is
        // the case when the first signal arrives after the window is up, so each control is shown
        // explicitly.
        for (const Limit* l : {&upper_, &lower_})
            for (VWindow* c : {static_cast<VWindow*>(l->unit), static_cast<VWindow*>(l->line),
                               static_cast<VWindow*>(l->bar), static_cast<VWindow*>(l->action)})
                c->show();
    } else {
        upper_.unit->setupOneOfList(&signal->unitList);
        lower_.unit->setupOneOfList(&signal->unitList);
        upper_.line->setupNumber(upperLimit);
        upper_.bar->setupNumber(upperLimit);
        upper_.action->setup(upperAction);
        lower_.line->setupNumber(lowerLimit);
        lower_.bar->setupNumber(lowerLimit);
        lower_.action->setup(lowerAction);
    }
    // A signal without a limit detector: nothing to set here.
    for (const Limit* l : {&upper_, &lower_})
        for (VWindow* c : {static_cast<VWindow*>(l->line), static_cast<VWindow*>(l->bar), static_cast<VWindow*>(l->action)})
            c->enable(d ? 1 : 0);
    // Undoes the disabling of an earlier call without a signal. It also runs for a signal without
    // a detector, whose six limit cells were just disabled one by one.
    enable(1);
}
