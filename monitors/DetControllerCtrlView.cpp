/*
 * Builds one table row, a name and three action boxes, from a control channel and its two
 * detectors. Both error boxes take their choices from the same detector. rebind points the four
 * existing controls at another channel instead of making new ones.
 */
#include "monitors/DetControllerCtrlView.h"

#include "control/ControlChannel.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/TextBxView.h"

CV_REGISTER(DetControllerCtrlView, CtrlContainer)

DetControllerCtrlView::DetControllerCtrlView() = default;

namespace {
// Gives null for a null channel or a detector of another class, and the callers then bind the box
// to null.
UnderPeakDetector* underPeakOf(ControlChannel* channel)
{
    return channel ? cvCast<UnderPeakDetector>(channel->underPeakDetector) : nullptr;
}
ErrorDetector* errorOf(ControlChannel* channel)
{
    return channel ? cvCast<ErrorDetector>(channel->errorDetector) : nullptr;
}
} // namespace

DetControllerCtrlView::DetControllerCtrlView(ControlChannel* channel, QWidget* parent, int width, int height)
    : CtrlContainer(VFrame::fromSize(width, height), parent), channel_(channel)
{
    auto* peaks = underPeakOf(channel);
    auto* errors = errorOf(channel);
    name_ = new TextBxView(channel ? &channel->getNameParm() : nullptr, VFrame::fractions(0.005, 0.2, 0.21, 0.6), this);
    // The three boxes are 0.25 wide with gaps of 0.005: 0.24 to 0.49, 0.495 to 0.745 and 0.75 to
    // 1.0.
    underPeak_ = new ChoiceBox(peaks ? &peaks->getActionChoice() : nullptr, VFrame::fractions(0.24, 0.05, 0.25, 0.9), this);
    minError_ = new ChoiceBox(errors ? &errors->getActionChoice() : nullptr, VFrame::fractions(0.495, 0.05, 0.25, 0.9), this);
    maxError_ = new ChoiceBox(errors ? &errors->getMaxActionChoice() : nullptr, VFrame::fractions(0.75, 0.05, 0.25, 0.9), this);
}

DetControllerCtrlView::~DetControllerCtrlView() = default;

bool DetControllerCtrlView::rebind(VObject* model)
{
    auto* channel = cvCast<ControlChannel>(model);
    // A row that holds no channel refuses every model. Both tests come before any change, so a
    // refused row keeps its binding.
    if (!channel || !channel_)
        return false;
    channel_ = channel;
    auto* peaks = underPeakOf(channel);
    auto* errors = errorOf(channel);
    name_->rebindParameter(&channel->getNameParm());
    underPeak_->rebindParameter(peaks ? &peaks->getActionChoice() : nullptr);
    minError_->rebindParameter(errors ? &errors->getActionChoice() : nullptr);
    maxError_->rebindParameter(errors ? &errors->getMaxActionChoice() : nullptr);
    return true;
}
