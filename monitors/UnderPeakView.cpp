/*
 * Shows an underpeak detector's settings as a column of labels beside choice boxes and number
 * rows. The constructor makes the labels at once, while the controls wait until setDetector gets a
 * first detector, because they are built on its parameters. Later detectors, also those coming
 * through rebind, are set into the same controls.
 */
#include "monitors/UnderPeakView.h"

#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"

CV_REGISTER(UnderPeakView, CtrlGroupBox)

UnderPeakView::UnderPeakView() = default;

UnderPeakView::UnderPeakView(UnderPeakDetector* detector, QWidget* parent, int width, int height)
    : CtrlGroupBox(6427, VFrame::fromSize(width, height), parent)
{
    // No field holds these labels, since they stay the same whichever detector is shown.
    new StrTextBox(6422, VFrame::fractions(0.01, 0.12, 0.345, 0.1), this);
    new StrTextBox(6423, VFrame::fractions(0.01, 0.24, 0.345, 0.1), this);
    new StrTextBox(6425, VFrame::fractions(0.01, 0.38, 0.345, 0.1), this);
    new StrTextBox(6424, VFrame::fractions(0.01, 0.62, 0.345, 0.1), this);
    new StrTextBox(6426, VFrame::fractions(0.01, 0.87, 0.345, 0.1), this);
    setDetector(detector);
}

UnderPeakView::~UnderPeakView() = default;

bool UnderPeakView::rebind(VObject* model)
{
    auto* shown = cvCast<UnderPeakDetector>(model);
    // Null is accepted and disables the group; an object of another type is refused and the view
    // stays as it was.
    if (model && !shown)
        return false;
    setDetector(shown);
    return true;
}

void UnderPeakView::setDetector(UnderPeakDetector* detector)
{
    detector_ = detector;
    // Leaves before the parameters are touched: both branches below need a detector to bind to.
    if (!detector) {
        enable(0);
        return;
    }
    if (!controlsBuilt_) {
        input_ = new ChoiceBox(&detector->getInputChoice(), VFrame::fractions(0.355, 0.12, 0.625, 0.12), this);
        action_ = new ChoiceBox(&detector->getActionChoice(), VFrame::fractions(0.355, 0.25, 0.625, 0.12), this);
        maximum_ = NumberRow(&detector->getMaximum(),
                             {VFrame::fractions(0.355, 0.39, 0.32, 0.12), VFrame::fractions(0.7, 0.38, 0.29, 0.1),
                              VFrame::fractions(0.05, 0.52, 0.9, 0.08)},
                             this, true);
        minimum_ = NumberRow(&detector->getMinimum(),
                             {VFrame::fractions(0.355, 0.63, 0.32, 0.12), VFrame::fractions(0.7, 0.64, 0.29, 0.1),
                              VFrame::fractions(0.05, 0.76, 0.9, 0.08)},
                             this, true);
        sensitivity_ = NumberRow(&detector->getSensitivity(),
                                 {VFrame::fractions(0.355, 0.86, 0.32, 0.12), VFrame::fractions(0.7, 0.87, 0.29, 0.1),
                                  VFrame()},
                                 this, false);
        // Made after the group may already be on screen.
        for (QObject* c : children())
            if (auto* w = dynamic_cast<VWindow*>(c))
                w->show();
        // Set once and not cleared here, so a detector that comes after a spell without one reuses
        // the controls instead of making a second set over them.
        controlsBuilt_ = true;
    } else {
        input_->setup(&detector->getInputChoice());
        action_->setup(&detector->getActionChoice());
        maximum_.setup(&detector->getMaximum());
        minimum_.setup(&detector->getMinimum());
        sensitivity_.setup(&detector->getSensitivity());
    }
    // Undoes the disabling left by an earlier call without a detector.
    enable(1);
}
