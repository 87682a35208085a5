#include "editors/control/AutoTuneInitView.h"

#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "platform/controller/krm.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/CtrlContainer.h"
#include "platform/viewutil/ModalDriver.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VButton.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/Signal.h"

#include <algorithm>

CV_REGISTER(AutoTuneInitView, VerifyModalDialog)

namespace {
ControllerCtrlChan* controllerOf(PIDF* mode)
{
    return mode ? cvCast<ControllerCtrlChan>(mode->channel) : nullptr;
}

// No auto-tuning mode is chosen for the channel: its auto-tuning mode is the None mode.
bool noAutoTuneMode(PIDF* mode)
{
    ControllerCtrlChan* channel = controllerOf(mode);
    return channel && channel->autoTuneMode == mode->getNoneObject();
}
} // namespace

AutoTuneInitView::AutoTuneInitView() = default;

AutoTuneInitView::AutoTuneInitView(const VFont* font, PIDF* mode, QWidget* parent, int x, int y)
    : VerifyModalDialog(font, x, y, 210, 56, parent), mode_(mode)
{
    buildControls();
}

AutoTuneInitView::~AutoTuneInitView() = default;

void AutoTuneInitView::endLevelRange(const Signal& feedback, int runMode, float& minimum, float& maximum)
{
    minimum = feedback.fullScaleRange.getMinimum();
    maximum = feedback.fullScaleRange.getMaximum();
    if (runMode == KRMObject::RealController) {
        float scale = 0.0f;
        float offset = 0.0f;
        int16_t status = 0;
        AioGetADScale(feedback.channel, &scale, &offset, &status);
        if (status == 0 && scale >= 0.0f) {
            maximum = 10.0f * scale - offset * scale;
            minimum = -maximum;
        }
    }
    if (minimum > maximum)
        std::swap(minimum, maximum);
}

void AutoTuneInitView::buildControls()
{
    setTitle(Text::resource(7471));
    Signal* feedback = mode_ ? mode_->feedback : nullptr;
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (feedback)
        endLevelRange(*feedback, KRMObject::programRunMode, minimum, maximum);
    // The dimension first, then the resolution, then the limits.
    if (feedback)
        range_.setDimension(feedback->fullScaleRange.getDimension());
    range_.setResolution(5e-08f * (maximum - minimum));
    range_.setLimits(minimum, maximum);
    const Text unit = feedback ? feedback->unitList.getSelectedName() : Text();
    for (Number* level : {&level1_, &level2_}) {
        level->setup((minimum + maximum) / 2.0f, range_);
        level->setUnit(unit);
    }

    auto* group = new CtrlGroupBox(mode_ ? mode_->getName() : Text(), VFrame::fractions(0, 0, 1, 1), this);
    new StrTextBox(7473, VFrame::fractions(0.02, 0.20, 0.39, 0.34), group);
    line1_ = new VfyEditLineView(&level1_, VFrame::fractions(0.43, 0.20, 0.27, 0.34), group);
    value1_ = new TextBxView(&level1_, 0, VFrame::fractions(0.43, 0.20, 0.27, 0.34), group);
    new TextBxView(&level1_, 1, VFrame::fractions(0.72, 0.20, 0.26, 0.34), group);
    new StrTextBox(7474, VFrame::fractions(0.02, 0.60, 0.39, 0.34), group);
    line2_ = new VfyEditLineView(&level2_, VFrame::fractions(0.43, 0.60, 0.27, 0.34), group);
    value2_ = new TextBxView(&level2_, 0, VFrame::fractions(0.43, 0.60, 0.27, 0.34), group);
    new TextBxView(&level2_, 1, VFrame::fractions(0.72, 0.60, 0.26, 0.34), group);
    showEndLevelControls();

    okButton()->setLabel(Text::resource(7475));
    cancelButton()->setLabel(Text::resource(9047));
    setInitialFocusObj(line1_);
}

void AutoTuneInitView::showEndLevelControls()
{
    // The end levels are always typed, also without an auto-tuning mode chosen: a run
    // over the feedback's whole range would drive a stand with a specimen in to the
    // frame's capacity, and the controller would not run between the levels shown. Both
    // start at the middle of the range, so the operator sets at least one before the
    // start is accepted, and the controller receives what the edit lines show.
    if (!controllerOf(mode_)) {
        value1_->hideWindow(1);
        value2_->hideWindow(1);
        return;
    }
    line1_->hideWindow(0);
    line2_->hideWindow(0);
    value1_->hideWindow(1);
    value2_->hideWindow(1);
}

int AutoTuneInitView::applyChanges(MStatus* status)
{
    MStatus result;
    ControllerCtrlChan* channel = controllerOf(mode_);
    if (!mode_ || !mode_->feedback || !channel) {
        result = 1404;
    } else if (FltCmp(level1_.getValue(), level2_.getValue())) {
        result = 1405;
    } else {
        const int warning = noAutoTuneMode(mode_) ? 7490 : 7491;
        const unsigned flags =
            MessageBoxFlags::OkCancel | MessageBoxFlags::IconExclamation | MessageBoxFlags::SetForeground;
        if (Modal::messageBox(this, Text::resource(warning), Text::resource(7471), flags) !=
            MessageBoxResult::Ok) {
            result = 7493;
        } else {
            mode_->startAutoTune(channel->autoTuneMode, level1_.getValue(), level2_.getValue(), &result);
            if (result.isOk() && started_)
                started_();
        }
    }
    if (status)
        *status = result;
    return result.isOk() ? 1 : 0;
}
