/*
 * Edits the two limits of a signal's limit detector and the action tied to each. The constructor
 * makes just the captions and leaves the rest to setSignal, which rebind also calls. setSignal
 * creates the bound controls the first time a signal with a detector arrives; after that it points
 * the same controls at the next detector, with controlsBuilt_ choosing between the two paths.
 */
#include "editors/signals/AdjustLimitsView.h"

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
    : CtrlGroupBox(3432, VFrame::fromSize(width, height), parent)
{
    upperLabel_ = new StrTextBox(3435, VFrame::fractions(0.01, 0.17, 0.25, 0.16), this);
    lowerLabel_ = new StrTextBox(3434, VFrame::fractions(0.01, 0.6, 0.25, 0.16), this);
    upperActionLabel_ = new StrTextBox(3433, VFrame::fractions(0.62, 0.16, 0.37, 0.16), this);
    lowerActionLabel_ = new StrTextBox(3433, VFrame::fractions(0.62, 0.58, 0.37, 0.16), this);
    setSignal(signal);
}

AdjustLimitsView::~AdjustLimitsView() = default;

bool AdjustLimitsView::rebind(VObject* model)
{
    auto* signal = cvCast<InputSignal>(model);
    // A null model is accepted and means no signal. An object of another class is refused before
    // anything changes, so the group keeps what it shows.
    if (model && !signal)
        return false;
    setSignal(signal);
    return true;
}

void AdjustLimitsView::setSignal(InputSignal* signal)
{
    // Stored before the detector is looked up, so shownSignal() also reports a signal whose limits
    // cannot be shown.
    shownSignal_ = signal;
    // A signal without a limit detector (an input with no controller channel) shows
    // as no signal: there is nothing to bind. Cells made for an earlier signal are
    // left empty rather than showing that signal's limits.
    auto* detector = signal ? cvCast<LimitDetector>(signal->limitDetector) : nullptr;
    if (!detector) {
        if (controlsBuilt_ && signal) {
            upperUnit_->setupOneOfList(nullptr);
            lowerUnit_->setupOneOfList(nullptr);
            upperLine_->setupNumber(nullptr);
            upperBar_->setupNumber(nullptr);
            upperAction_->setup(nullptr);
            lowerLine_->setupNumber(nullptr);
            lowerBar_->setupNumber(nullptr);
            lowerAction_->setup(nullptr);
        }
        setEnabled(false);
        return;
    }
    // Undoes the disabling left by an earlier call that found no detector.
    setEnabled(true);
    OneOfList* units = &signal->unitList;
    if (!controlsBuilt_) {
        // Reading the fractions as left, top, width and height, the edit line ends at 0.27 + 0.17
        // = 0.44, just before this box at 0.45, which ends at 0.61, just before the action column
        // at 0.62.
        upperUnit_ = new TextBxView(units, VFrame::fractions(0.45, 0.16, 0.16, 0.175), this);
        lowerUnit_ = new TextBxView(units, VFrame::fractions(0.45, 0.58, 0.16, 0.175), this);
        upperLine_ =
            new VfyEditLineView(&detector->getUpperLimit(), VFrame::fractions(0.27, 0.15, 0.17, 0.2), this);
        upperBar_ =
            new NumberScrollBar(&detector->getUpperLimit(), VFrame::fractions(0.015, 0.37, 0.56, 0.13), this);
        upperAction_ =
            new ChoiceBox(&detector->getActionChoice(), VFrame::fractions(0.62, 0.34, 0.37, 0.2), this);
        lowerLine_ =
            new VfyEditLineView(&detector->getLowerLimit(), VFrame::fractions(0.27, 0.57, 0.17, 0.2), this);
        lowerBar_ =
            new NumberScrollBar(&detector->getLowerLimit(), VFrame::fractions(0.015, 0.8, 0.56, 0.13), this);
        lowerAction_ =
            new ChoiceBox(&detector->getLowerActionChoice(), VFrame::fractions(0.62, 0.75, 0.37, 0.2), this);
        controlsBuilt_ = 1;
        // Qt keeps a child hidden when it is created under a parent that is already visible, so
        // controls first built by a later rebind need an explicit show.
        for (QWidget* w : std::initializer_list<QWidget*>{upperUnit_, lowerUnit_, upperLine_, upperBar_,
                                                          upperAction_, lowerLine_, lowerBar_, lowerAction_})
            w->show();
        placeChildren();
        return;
    }
    upperUnit_->setupOneOfList(units);
    lowerUnit_->setupOneOfList(units);
    upperLine_->setupNumber(&detector->getUpperLimit());
    upperBar_->setupNumber(&detector->getUpperLimit());
    upperAction_->setup(&detector->getActionChoice());
    lowerLine_->setupNumber(&detector->getLowerLimit());
    lowerBar_->setupNumber(&detector->getLowerLimit());
    lowerAction_->setup(&detector->getLowerActionChoice());
}
