// A control channel's pod (hand-held) control: the pod's segment generator, its mode
// and its release, the feedback interlocks, and the channel's line and action on a
// hand-held display pane.

#include "control/ControlChannel.h"

#include "control/ControlChannelEvents.h"
#include "control/ControlMode.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/RSKValOGenList.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"

#include <QApplication>

#include <string>

namespace {
constexpr long kPodReleaseRefused = 1432; // "Error in releasing the channel from the pod"
// A text cut to `width` characters and padded with blanks to it.
std::u16string column(const Text& text, int width)
{
    std::u16string s = text.str().substr(0, static_cast<std::size_t>(width));
    s.resize(static_cast<std::size_t>(width), u' ');
    return s;
}
} // namespace

// ---- Pod control ----

int ControlChannel::podFailure(long message, int16_t controllerStatus)
{
    QApplication::beep();
    if (controllerStatus)
        ControllerRefusal::status(message, controllerStatus).display();
    else
        MStatus(message).display();
    return 0;
}

void ControlChannel::setPodState(int on)
{
    MStatus ignored;
    podControl.setState(on, &ignored);
}

int ControlChannel::allocatePodSgc(MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController && !podSgcHandle)
        SgcAllocate(&podSgcHandle, channelNumber, 0, statusWord());
    if (getStatus() != 0) {
        podSgcHandle = 0;
        return MStatus::refuse(getStatus() == KRM_NO_SEGMENT_GEN ? 1100 : 1101, status);
    }
    if (status)
        status->clear();
    return 1;
}

int ControlChannel::releasePodSgc(MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController && podSgcHandle) {
        SgcClose(podSgcHandle, statusWord());
        // A generator the controller did not close stays the channel's, to be closed
        // with it.
        if (hasStatusError())
            return ControllerRefusal::refuse(1102, *this, status);
    }
    podSgcHandle = 0;
    if (status)
        status->clear();
    return 1;
}

int ControlChannel::setPodMode(int)
{
    const bool real = programRunMode == RealController;
    MStatus ignored;
    if (podActive)
        return releasePod(0);
    MStatus failure;
    if (!allocatePodSgc(&failure))
        return podFailure(failure.getNumber());
    if (real) {
        clearStatus();
        SgcHold(podSgcHandle, statusWord());
        if (hasStatusError()) {
            releasePodSgc(&ignored);
            return podFailure(1116);
        }
    }
    if (!podMode || podMode == noneMode) {
        releasePodSgc(&ignored);
        return podFailure(1117);
    }
    if (real) {
        clearStatus();
        SgcModeSwitch(podSgcHandle, podMode->modeNumber, statusWord());
        if (hasStatusError()) {
            releasePodSgc(&ignored);
            return podFailure(1116);
        }
        clearStatus();
        PodApc(channelNumber, 1, statusWord());
        // The pod did not take the channel: the channel stays the program's, in the
        // mode it ran before the pod's mode was switched in.
        if (!ControllerRefusal::took(*this)) {
            const int16_t refused = getStatus();
            SgcModeSwitch(podSgcHandle, currentModeNumber, statusWord());
            releasePodSgc(&ignored);
            return podFailure(1116, refused);
        }
    }
    setCurrentMode(podMode->modeNumber);
    setPodState(1);
    return 1;
}

int ControlChannel::releasePod(int)
{
    clearStatus();
    if (!podActive)
        return 1;
    // A pod generator the controller did not close stays the channel's, and is told.
    MStatus closed;
    const bool generatorClosed = releasePodSgc(&closed) != 0;
    if (programRunMode == RealController) {
        clearStatus();
        PodApc(channelNumber, 0, statusWord());
        // The pod keeps the channel as the controller holds it: the operator is told.
        if (!ControllerRefusal::took(*this))
            return podFailure(kPodReleaseRefused, getStatus());
    }
    setPodState(0);
    if (!generatorClosed)
        closed.display();
    return 1;
}

int ControlChannel::onFeedbackInterlock(int eventId)
{
    if (channelNumber <= 0)
        return 0;
    const int k = eventId + 1 - channelNumber;
    int message = 0;
    if (k == kFeedbackEventA + 1)
        message = 7008;
    else if (k == kFeedbackEventB + 1)
        message = 7009;
    if (message && owner_)
        owner_->faultList.addItem(Text::format(Text::resource(message), getName()), nullptr);
    return 1;
}

// ---- Pane ----

int ControlChannel::getPaneLine(Text& line)
{
    if (languageMode == LanguageUnknown)
        readLanguageMode();
    const bool names = languageMode == LanguageOther;
    auto textOf = [names](ControlMode* mode) { return !mode ? Text() : names ? mode->getName() : mode->label; };
    std::u16string s = column(names ? getName() : channelLabel, 14);
    s += u' ';
    s += column(textOf(currentMode), 12);
    s += u' ';
    s += column(textOf(podMode), 12);
    line = Text(s);
    return 1;
}

int ControlChannel::doPaneAction(Text& message)
{
    const int count = podModes ? podModes->getCount() : 0;
    if (count > 1) {
        MStatus ignored;
        podModeChoice.setSelectedIndex((podModeChoice.getSelectedIndex() + 1) % count, &ignored);
        message = Text::resource(7035);
        return 1;
    }
    message = Text::resource(1119);
    return 0;
}

int ControlChannel::getPaneActionLabel(Text& label)
{
    label = Text::resource(7034);
    return 1;
}
