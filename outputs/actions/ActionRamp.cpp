/*
 * Sets up, edits, archives and sends a ramp: a mode and an end level for each channel entry, and
 * one ramp time for them all. ChannelModeAction keeps the entries and calls back into the hooks
 * here when a channel is shown, none is left or the action is about to become defined. Edits
 * arrive in modeChoiceCB, endLevelCB and rampTimeCB, which talk to the controller only in
 * RealController mode and store an end level or ramp time only once it is accepted. The visible
 * end level belongs to the selected entry, so it has to be shown again whenever that entry or its
 * mode changes.
 */
#include "outputs/actions/ActionRamp.h"

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "core/objects/ControllerRefusal.h"
#include "core/system/System.h"
#include "outputs/actions/ActionViewFactory.h"
#include "platform/controller/krm.h"
#include "platform/parameters/Dimension.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"

CV_REGISTER(ActionRamp, ChannelModeAction)

namespace {
// The longest ramp offered, in seconds.
constexpr float kMaxRampTime = 3600.0f;
} // namespace

ActionRamp::ActionRamp()
{
    setKind(KindRamp);
    initDefaults();
}

ActionRamp::ActionRamp(System* owner, short number, const Text* name) : ChannelModeAction(0, owner, number, name)
{
    construct(true);
}

ActionRamp::ActionRamp(int, System* owner, short number, const Text* name)
    : ChannelModeAction(0, owner, number, name)
{
    construct(false);
}

// detachChannels has to run here and not in a base destructor: it reaches disconnectCallbacks and
// sendClear through virtual calls, which no longer arrive at this class once its destructor has
// ended. The ranges are released after the callbacks are gone.
ActionRamp::~ActionRamp()
{
    rampTime.lock(0);
    endLevel.lock(0);
    detachChannels();
    rampTime.releaseRange();
    endLevel.releaseRange();
}

// rampTimeValue and the rampTime parameter start at the same 1.0 and must stay in step, because
// the plain float is what becomingDefined and sendEntry send.
void ActionRamp::initDefaults()
{
    rampTimeRange.setRange(0.0f, kMaxRampTime, Dimension::find(Text(u"Time")), 0.0f);
    rampTimeValue = 1.0f;
    rampTime.setup(1.0f, rampTimeRange);
}

// Both numbers are locked before finishConstruction, because attaching a valid channel calls
// channelShown, which unlocks the ramp time again. Without such a channel both stay locked.
void ActionRamp::construct(bool registering)
{
    setKind(KindRamp);
    initDefaults();
    rampTime.lock(1);
    endLevel.lock(1);
    finishConstruction(registering);
}

QWidget* ActionRamp::makeView(QWidget* parent, int viewKind)
{
    return viewKind == 0 ? ActionViewFactory::make("ActionRampView", this, parent, 240, 80) : nullptr;
}

void ActionRamp::connectCallbacks()
{
    // The flag is set by the base method, so it is tested here first and the base is called last;
    // a second call then maps nothing twice.
    if (callbacksBound_)
        return;
    mapUnlocked(rampTime, this, &ActionRamp::rampTimeCB);
    endLevelHandler = mapUnlocked(endLevel, this, &ActionRamp::endLevelCB);
    ChannelModeAction::connectCallbacks();
}

void ActionRamp::disconnectCallbacks()
{
    if (!callbacksBound_)
        return;
    rampTime.unmapSetCB();
    endLevel.unmapSetCB();
    // The handler is dropped with its mapping, so showEntryLevel does not use it after the
    // unmapping.
    endLevelHandler = nullptr;
    ChannelModeAction::disconnectCallbacks();
}

Range* ActionRamp::feedbackRange(ControlMode* mode)
{
    Signal* feedback = mode ? mode->getFeedbackSignal() : nullptr;
    return feedback ? &feedback->fullScaleRange : nullptr;
}

// The lock is lifted while the range is taken away and then set again, whatever it was before.
void ActionRamp::lockEndLevel()
{
    endLevel.lock(0);
    endLevel.releaseRange();
    endLevel.lock(1);
}

void ActionRamp::channelShown()
{
    rampTime.lock(0);
}

void ActionRamp::noChannelSelected()
{
    rampTime.lock(1);
    lockEndLevel();
}

void ActionRamp::noModeOffered()
{
    lockEndLevel();
}

// Called by updateDefined on the way from undefined to defined. Outside RealController mode there
// is nobody to ask, so the action may become defined at once.
bool ActionRamp::becomingDefined()
{
    if (programRunMode != RealController)
        return true;
    // A ramp whose time the controller refused ramps nothing: it stays undefined, told.
    clearStatus();
    ActSetRampTime(actionNumber, rampTimeValue, statusWord());
    if (ControllerRefusal::took(*this))
        return true;
    ControllerRefusal::refuse(1224, *this, nullptr);
    return false;
}

// Mode number -1 with end level 0 is the clearing form of the call that sendEntry makes with a
// real mode.
void ActionRamp::sendClear(int i)
{
    ActSetRampParms(actionNumber, handleOf(i), channelOf(i), -1, 0.0f, statusWord());
}

bool ActionRamp::sendEntry(int i)
{
    clearStatus();
    ActSetRampParms(actionNumber, handleOf(i), channelOf(i), modeNumberOf(entries[i].mode), entries[i].endValue,
                    statusWord());
    if (!isStatusOk())
        return false;
    // The time is common to the action but goes out with each entry, so a read ramp with three
    // complete entries sends it three times.
    ActSetRampTime(actionNumber, rampTimeValue, statusWord());
    return isStatusOk();
}

void ActionRamp::showEntryLevel(int i)
{
    const Entry& e = entries[i];
    endLevel.lock(0);
    endLevel.releaseRange();
    if (!e.mode || isNoneMode(i, e.mode)) {
        endLevel.lock(1);
    } else if (Range* range = feedbackRange(e.mode)) {
        // The callback is muted during setup, otherwise showing a stored level would run
        // endLevelCB and send it again.
        if (endLevelHandler)
            endLevelHandler->callbackOn(0);
        MStatus shown;
        endLevel.setup(e.endValue, *range, &shown);
        if (endLevelHandler)
            endLevelHandler->callbackOn(1);
    }
}

int ActionRamp::modeChoiceCB(ListItem& item, MStatus* status)
{
    if (selectedEntry < 0)
        return 0;
    auto* mode = cvCast<ControlMode>(item.getObject());
    if (!mode)
        return MStatus::refuse(1001, status);
    const int i = selectedEntry;
    Entry& e = entries[i];
    if (mode == e.mode) {
        // The channel is shown again: its stored end level, nothing sent.
        showEntryLevel(i);
        if (status)
            status->clear();
        return 1;
    }
    // A result of 0 or more means the controller refused to clear the entry. Nothing in the entry
    // has changed yet, so its old level is simply shown again.
    if (const int refused = clearBeforeNone(i, mode, status); refused >= 0) {
        showEntryLevel(i);
        return refused;
    }
    // The old mode and end level are saved before releaseMode wipes them; refuseEntry needs them
    // if the controller still holds the old set-up.
    ControlMode* old = e.mode;
    const float oldEnd = e.endValue;
    endLevel.lock(0);
    endLevel.releaseRange();
    // Going to None the entry was cleared just now.
    const bool oldCleared = releaseMode(i, !isNoneMode(i, mode));
    e.mode = mode;
    if (isNoneMode(i, mode)) {
        endLevel.lock(1);
    } else {
        linkMode(mode);
        if (programRunMode == RealController) {
            clearStatus();
            // The mode is first sent with end level 0, so a refusal of the mode is found before a
            // level is chosen. If the earlier clear was refused as well, the old mode goes back
            // into the entry; otherwise the entry falls to None.
            ActSetRampParms(actionNumber, handleOf(i), channelOf(i), modeNumberOf(mode), 0.0f, statusWord());
            if (!isStatusOk()) {
                const int refused = refuseEntry(i, status, oldCleared ? nullptr : old, oldEnd);
                showEntryLevel(i);
                return refused;
            }
        }
        // For a full scale of 0 to 50 the level becomes 25, for -100 to 100 it becomes 0. The
        // entry must already hold the new mode here, because endLevelCB sends the mode it finds
        // there.
        if (Range* range = feedbackRange(mode)) {
            // The middle of the feedback's full scale, sent and kept through endLevelCB.
            MStatus local;
            endLevel.setup((range->getMinimum() + range->getMaximum()) / 2.0f, *range, &local);
        }
    }
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

int ActionRamp::endLevelCB(float value, MStatus* status)
{
    // Clearing the status first lets the check below pass when nothing is sent, as happens outside
    // RealController mode.
    clearStatus();
    if (selectedEntry < 0) {
        if (status)
            status->clear();
        return 1;
    }
    const int i = selectedEntry;
    if (programRunMode == RealController)
        ActSetRampParms(actionNumber, handleOf(i), channelOf(i), modeNumberOf(entries[i].mode), value, statusWord());
    if (!isStatusOk())
        return MStatus::refuse(1223, status);
    entries[i].endValue = value;
    if (status)
        status->clear();
    return 1;
}

int ActionRamp::rampTimeCB(float value, MStatus* status)
{
    clearStatus();
    if (selectedEntry < 0)
        return MStatus::refuse(1110, status);
    // Written as a negated comparison so that a NaN is refused along with zero and negative times,
    // although the range itself starts at 0.
    if (!(value > 0.0f))
        return MStatus::refuse(1224, status);
    if (programRunMode == RealController)
        ActSetRampTime(actionNumber, value, statusWord());
    if (!isStatusOk())
        return MStatus::refuse(1224, status);
    // Stored only after acceptance, so a refused time leaves the last good one for later sends.
    rampTimeValue = value;
    if (status)
        status->clear();
    return 1;
}

int ActionRamp::isEqual(const VObject* other) const
{
    const ActionRamp* o = cvCast<ActionRamp>(other);
    if (!o)
        return 0;
    return o == this || (Action::isEqual(other) && entriesEqual(*o) && o->endLevel.isEqual(&endLevel) &&
                         o->rampTime.isEqual(&rampTime) && o->rampTimeRange.isEqual(&rampTimeRange));
}

// The order is the record's format and must match getFrom step by step; the leading 1 is the
// version that readRecordHead accepts.
void ActionRamp::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Action::putTo(archiver);
    putEntries(archiver, true);
    archiver.putObject(&endLevel);
    archiver.putDouble(rampTimeValue);
    archiver.putObject(&rampTimeRange);
    archiver.putObject(&rampTime);
    archiver.putObject(&name_);
}

void ActionRamp::getFrom(VArchiver& archiver)
{
    const bool good = readRecordHead(archiver, ActionRamp::classInfo());
    // With another version the fields keep their defaults, and the steps below still run on them.
    if (good) {
        getEntries(archiver, true);
        archiver.getObject(&endLevel);
        rampTimeValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&rampTimeRange);
        archiver.getObject(&rampTime);
    }
    // A Number's record keeps no range: the ramp time and the shown end level take theirs.
    rampTime.setRange(&rampTimeRange);
    rebindChoices();
    // Looked up after rebindChoices, which can set selectedEntry back to -1.
    const Entry* shown = selectedEntry >= 0 ? &entries[selectedEntry] : nullptr;
    if (shown && shown->mode && !isNoneMode(selectedEntry, shown->mode))
        endLevel.setRange(feedbackRange(shown->mode));
    finishReading(archiver, good);
}
