/*
 * Watches one selectable input for a control channel and arms a single action for both its minimum
 * and its maximum underpeak. When an input is chosen, inputSetCB offers the controller start
 * levels derived from the input's full scale, and only once they are accepted moves the ranges,
 * values and links over. Later edits of a level or the sensitivity send all three values together
 * and are stored on success. On an undefined input the values and the action are locked and no
 * levels are sent. If the watched signal is deleted or becomes undefined, signalChangedCB lets it
 * go.
 */
#include "outputs/detectors/UnderPeakDetector.h"

#include "control/ControlChannel.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/ProfileKeys.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "outputs/actions/Action.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"

#include <string>

CV_REGISTER(UnderPeakDetector, Detector)

namespace {
// Trip events: channel n raises n + 66 on a minimum underpeak and n + 70 on a maximum.
constexpr int kMinimumTrip = 66;
// For channels 1 to 4 the minimum ids are 67 to 70 and the maximum ids 71 to 74. They start right
// above ErrorDetector's highest, 66, and end right below LimitDetector's first for input 1, which
// is 75.
constexpr int kMaximumTrip = 70;
constexpr short kMaxNameLength = 200;
} // namespace

UnderPeakDetector::UnderPeakDetector()
{
    initDefaults();
}

UnderPeakDetector::UnderPeakDetector(System* owner, ControlChannel* ch) : Detector(0, owner), channel(ch)
{
    init(0);
}

UnderPeakDetector::UnderPeakDetector(int, System* owner, ControlChannel* ch) : Detector(0, owner), channel(ch)
{
    init(1);
}

UnderPeakDetector::~UnderPeakDetector()
{
    setDeletingFlag();
    // An undefined input leaves these parameters locked, so they are unlocked before being taken
    // apart.
    lockValues(0);
    inputChoice.lock(0);
    inputChoice.unmapSetCB();
    for (Number* n : {&maximum, &minimum, &sensitivity})
        n->unmapSetCB();
    // Done while channel is still set, because actions are sent to the controller by channel
    // number. If the links have already been released, there is no signal left to let go.
    if (!linksReleased())
        releaseSignal();
    // Deleted on its own (not with its channel's configuration): the channel forgets it.
    if (channel && channel->underPeakDetector == this)
        channel->clearUnderPeakDetector();
    UnderPeakDetector::releaseLinks();
}

void UnderPeakDetector::releaseLinks()
{
    if (linksReleased())
        return;
    inputChoice.lock(0);
    inputChoice.unmapSetCB();
    if (inputSignal) {
        // The three ranges point into the signal's fullScaleRange, so they are released before the
        // pointer to the signal is dropped.
        for (Number* n : {&maximum, &minimum, &sensitivity})
            n->releaseRange();
        inputSignal->removeUser(this);
        removeUse(inputSignal);
        inputSignal->disconSetupChangeCB(this, &UnderPeakDetector::signalChangedCB);
        inputSignal = nullptr;
    }
    inputChoice.releaseList();
    if (channel) {
        channel->disconNameChangeCB(NameChangeCB(this, &UnderPeakDetector::channelRenamedCB));
        // The ids depend on the channel, so this comes before the pointer is cleared: for channel
        // 2 it drops events 68 and 72, and without a channel it would name 66 and 70.
        followTrips(channelNumber() + kMinimumTrip, channelNumber() + kMaximumTrip, &UnderPeakDetector::tripCB,
                    false);
        channel = nullptr;
    }
    Detector::releaseLinks();
}

void UnderPeakDetector::initDefaults()
{
    maximumValue = 1.0f;
    minimumValue = -1.0f;
    sensitivityValue = 1.0f;
    // A sensitivity is a step of the input: it converts by the factor alone.
    sensitivity.setDifference(true);
    inputSignal = nullptr;
    setMaxNameLength(kMaxNameLength);
}

short UnderPeakDetector::channelNumber() const
{
    return channel ? channel->channelNumber : 0;
}

// A set inputSignal is not proof that something is watched: the System's undefined input is an
// object too, and a signal with a channel number below 1 has nothing the controller could measure.
// Both count as nothing, like a null pointer.
bool UnderPeakDetector::watchesNothing() const
{
    return !inputSignal || inputSignal->channel < 1 ||
           (owner_ && inputSignal == static_cast<const KRMValidObject*>(owner_->undefinedInputSignal));
}

// The action choice is locked along with the levels, so code that changes the action has to lift
// the lock itself, as selectDefaultAction does. The input choice is left out, so that a real input
// can still be chosen while the rest is locked.
void UnderPeakDetector::lockValues(int locked)
{
    for (Parameter* p : std::initializer_list<Parameter*>{&maximum, &minimum, &sensitivity, &actionChoice})
        p->lock(locked);
}

void UnderPeakDetector::init(int flag)
{
    initDefaults();
    // Set before connectCallbacks maps the handlers, so the defaults enter the Numbers without
    // being sent.
    maximum.setValue(maximumValue);
    minimum.setValue(minimumValue);
    sensitivity.setValue(sensitivityValue);
    sendDefaultActions();
    // Read at once, while the status still belongs to the Disabled actions just sent.
    madeRefused_ = getStatus();
    if (channel)
        getNameParm().puts(Text::format(Text::resource(6022), channel->getName()));
    takeList(inputChoice, owner_ ? owner_->inputPlusUndefinedList : nullptr, &UnderPeakDetector::inputSetCB);
    connectCallbacks();
    if (flag == 0 && owner_)
        owner_->registerChannelDetector(this);
}

int UnderPeakDetector::sendDefaultActions()
{
    return sendDisabledPair(channel, [this](short minimum, short maximum) {
        DrpUnderPeakEnable(channelNumber(), minimum, maximum, statusWord());
    });
}

void UnderPeakDetector::connectCallbacks()
{
    if (channel)
        channel->conNameChangeCB(NameChangeCB(this, &UnderPeakDetector::channelRenamedCB));
    mapUnlocked(maximum, this, &UnderPeakDetector::maximumSetCB);
    mapUnlocked(minimum, this, &UnderPeakDetector::minimumSetCB);
    mapUnlocked(sensitivity, this, &UnderPeakDetector::sensitivitySetCB);
    mapUnlocked(inputChoice, this, &UnderPeakDetector::inputSetCB);
    if (channel)
        followTrips(channelNumber() + kMinimumTrip, channelNumber() + kMaximumTrip, &UnderPeakDetector::tripCB, true);
}

int UnderPeakDetector::setAction(ListItem& item, MStatus* status)
{
    // There is no other side to pass: the one action serves both underpeaks, and
    // sendUnderPeakAction repeats it for each.
    return bindSide(action, nullptr, &Detector::actionChangedCB, &UnderPeakDetector::sendUnderPeakAction, item,
                    status);
}

// The controller takes the three values in one call, so each handler passes its new value together
// with the two stored ones. Without a channel or an input the call is refused. With the undefined
// input, or outside real mode, it succeeds without sending, so the handlers still store the value.
int UnderPeakDetector::sendUnderPeakValues(float min, float max, float sens, MStatus* status)
{
    if (!channel || !inputSignal)
        return MStatus::refuse(1044, status);
    // Nothing is watched on the undefined input: no levels reach the controller.
    if (!watchesNothing() && programRunMode == RealController) {
        // An older status would otherwise be taken for the answer to this call.
        clearStatus();
        DrpSetUnderPeakValues(channelNumber(), inputSignal->channel, min, max, sens, statusWord());
        if (!ControllerRefusal::took(*this))
            return ControllerRefusal::refuse(1114, *this, status);
    }
    if (status)
        status->clear();
    return 1;
}

int UnderPeakDetector::sendUnderPeakAction(MStatus* status)
{
    // One action for both the minimum and the maximum underpeak.
    return sendActionPair(channel, 1113, action, action, 1115, status, [this](short minimum, short maximum) {
        DrpUnderPeakEnable(channelNumber(), minimum, maximum, statusWord());
    });
}

// Sends the stored levels, then the actions. Levels are left out when nothing is watched, but the
// action pair goes out regardless. Refusals are dropped and the status is cleared.
void UnderPeakDetector::resendRecords()
{
    MStatus ignored;
    if (channel && inputSignal && !watchesNothing())
        sendUnderPeakValues(minimumValue, maximumValue, sensitivityValue, &ignored);
    sendUnderPeakAction(&ignored);
    clearStatus();
}

void UnderPeakDetector::selectDefaultAction()
{
    MStatus local;
    // The choice may be locked because the input is undefined. The lock is lifted for the
    // selection and then restored, so the method works in either state and leaves it unchanged.
    const int locked = actionChoice.isLocked();
    actionChoice.lock(0);
    actionChoice.setSelectedObject(owner_ ? owner_->fixedAction1 : nullptr, &local);
    actionChoice.lock(locked);
}

void UnderPeakDetector::linkSignal()
{
    if (watchesNothing())
        return;
    inputSignal->addUser(this);
    addUse(inputSignal);
    // This subscription is what brings a deleted or no longer defined signal to signalChangedCB.
    inputSignal->conSetupChangeCB(this, &UnderPeakDetector::signalChangedCB);
}

// Disables the action before letting the signal go, even if there is no signal. inputSignal still
// points to the old signal on return; inputSetCB and signalChangedCB overwrite it right after the
// call.
void UnderPeakDetector::releaseSignal()
{
    selectDefaultAction();
    if (!inputSignal)
        return;
    for (Number* n : {&maximum, &minimum, &sensitivity})
        n->releaseRange();
    inputSignal->removeUser(this);
    removeUse(inputSignal);
    inputSignal->disconSetupChangeCB(this, &UnderPeakDetector::signalChangedCB);
}

int UnderPeakDetector::inputSetCB(ListItem& item, MStatus* status)
{
    auto* signal = cvCast<InputSignal>(item.getObject());
    if (!signal)
        return MStatus::refuse(1001, status);
    // Choosing the input already watched is accepted without sending anything, and the levels set
    // for it are kept.
    if (signal != inputSignal) {
        const bool undefined = signal->channel < 1 || signal->getNoneObject() == signal;
        if (undefined) {
            // The order matters: releaseSignal works on the old signal, so the pointer changes
            // after it. The values are locked last, once the Disabled action has been chosen.
            releaseSignal();
            inputSignal = signal;
            lockValues(1);
        } else {
            Range& range = signal->fullScaleRange;
            const float top = range.getMaximum();
            const float bottom = range.getMinimum();
            // The controller takes the new input with its first levels, or the detector
            // keeps watching the input the controller watches.
            if (programRunMode == RealController && channel) {
                clearStatus();
                // The levels start at the ends of the full scale and the sensitivity at a
                // twentieth of its span. For -10 to 10 that is 0.1 * 20 / 2 = 1, for 0 to 5 it is
                // 0.25. On a refusal the method returns before any member has changed.
                DrpSetUnderPeakValues(channelNumber(), signal->channel, bottom, top, 0.1f * (top - bottom) / 2.0f,
                                      statusWord());
                if (!ControllerRefusal::took(*this))
                    return ControllerRefusal::refuse(1114, *this, status);
            }
            // Values left locked by an undefined input are opened before the new levels are put
            // in.
            lockValues(0);
            releaseSignal();
            inputSignal = signal;
            MStatus local;
            sensitivity.setup(top, range, &local);
            maximum.setup(top, range, &local);
            minimum.setup(bottom, range, &local);
            // The start sensitivity replaces the full scale's top, which was put in above, once
            // both levels are in place. It is worked out as in the call that the controller
            // accepted.
            sensitivity.setup(0.1f * (top - bottom) / 2.0f, range, &local);
            // linkSignal works on inputSignal, so the new pointer has to be in place by now.
            linkSignal();
        }
    }
    if (status)
        status->clear();
    return 1;
}

// A Number without a range has no ends, so the answer is then false and the plain comparison with
// the other level decides.
bool UnderPeakDetector::onRangeEnd(const Number& number, float value)
{
    const Range* range = number.getRange();
    return range && (FltCmp(value, range->getMinimum()) || FltCmp(value, range->getMaximum()));
}

int UnderPeakDetector::maximumSetCB(float value, MStatus* status)
{
    // A range end passes without comparison, so the levels of a new input can be put in one at a
    // time. With a full scale of -10 to -5, a maximum of -5 is taken although minimumValue may
    // still be -1. Other values must lie strictly above the minimum.
    if (!onRangeEnd(maximum, value) && !(value > minimumValue))
        return MStatus::refuse(1242, status);
    // Sent before it is stored: after a refusal maximumValue still holds the last accepted level,
    // which the next send of another value will repeat.
    if (!sendUnderPeakValues(minimumValue, value, sensitivityValue, status))
        return 0;
    maximumValue = value;
    return 1;
}

int UnderPeakDetector::minimumSetCB(float value, MStatus* status)
{
    // As for the maximum, with the comparison reversed: strictly below maximumValue unless the
    // value is a range end.
    if (!onRangeEnd(minimum, value) && !(value < maximumValue))
        return MStatus::refuse(1243, status);
    if (!sendUnderPeakValues(value, maximumValue, sensitivityValue, status))
        return 0;
    minimumValue = value;
    return 1;
}

// No comparison with the levels is made here; whether a sensitivity is acceptable is left to the
// controller.
int UnderPeakDetector::sensitivitySetCB(float value, MStatus* status)
{
    if (!sendUnderPeakValues(minimumValue, maximumValue, value, status))
        return 0;
    sensitivityValue = value;
    return 1;
}

int UnderPeakDetector::signalChangedCB(Parameter& changed, MStatus* status)
{
    auto* signal = cvCast<InputSignal>(&changed);
    if (!signal)
        return 0;
    // Changes of another signal, or of one that stays defined, are acknowledged with 1 and change
    // nothing.
    if (signal == inputSignal && (signal->isDeleting() || !signal->isDefined())) {
        MStatus local;
        // Selecting the first entry leaves the release of the old signal to inputSetCB, through
        // the choice's handler. With an empty list there is nothing to select, so the signal is
        // released here and the pointer cleared by hand.
        if (inputChoice.getCount() > 0) {
            inputChoice.setSelectedIndex(0, &local);
        } else {
            releaseSignal();
            inputSignal = nullptr;
        }
    }
    if (status)
        status->clear();
    return 1;
}

int UnderPeakDetector::channelRenamedCB(KRMSysObject&, MStatus*)
{
    if (channel)
        getNameParm().puts(Text::format(Text::resource(6022), channel->getName()));
    return 1;
}

int UnderPeakDetector::tripCB(int eventId)
{
    if (!channel)
        return 0;
    // For channel 2 the ids are 68 and 72. Another id adds no fault, and the result is still 1.
    if (eventId == channelNumber() + kMinimumTrip)
        addFault(6034, channel->getName());
    else if (eventId == channelNumber() + kMaximumTrip)
        addFault(6035, channel->getName());
    return 1;
}

bool UnderPeakDetector::isHeld() const
{
    return channel && channel->underPeakDetector == this;
}

int UnderPeakDetector::resetDetector()
{
    if (!channel)
        return 0;
    if (programRunMode == RealController) {
        clearStatus();
        // Unlike the A/D limit reset, this one names the channel, so the underpeaks of other
        // channels are left alone.
        DrpResetUnderPeaks(channelNumber(), statusWord());
    }
    return ControllerRefusal::took(*this) ? 1 : 0;
}

LatchedTrip UnderPeakDetector::standaloneReset() const
{
    // Copied into the closure in place of this, so that the reset can run after the detector has
    // been destroyed.
    const short number = channelNumber();
    return {Text(), "underpeaks " + std::to_string(number), [number] {
                int16_t status = 0;
                if (programRunMode == RealController)
                    DrpResetUnderPeaks(number, &status);
                return status;
            }};
}

void UnderPeakDetector::nameChanged()
{
    setTag(getName());
}

void UnderPeakDetector::restoreConnections()
{
    // Without an input neither levels nor action are sent after loading.
    if (!inputSignal)
        return;
    linkSignal();
    MStatus local;
    if (!sendUnderPeakValues(minimumValue, maximumValue, sensitivityValue, &local))
        setInError(local);
    // Tried even if the levels were refused. Either refusal marks the object as in error, which
    // getErrorStatus then repairs.
    if (!sendUnderPeakAction(&local))
        setInError(local);
}

int UnderPeakDetector::getErrorStatus(MStatus* out)
{
    followActionList(actionChoice, action, OneOfList::SelectCB(this, &Detector::setAction));
    if (isInError()) {
        // Settings the controller refused are given up for this detector only: it
        // watches nothing and takes the Disabled action.
        MStatus why;
        // The reason is fetched before the error is cleared, since the notice below quotes it.
        KRMObject::getErrorStatus(&why);
        clearInError();
        MStatus local;
        inputChoice.setSelectedIndex(0, &local);
        // Needed besides the selection above: inputSetCB does nothing when the first entry is
        // already the current input, and the action would then stay as it was.
        selectDefaultAction();
        RepairNotice::add(getName(), RepairNotice::refusal(why) +
                                          Text(u"; it was set back to the Disabled action and no input signal."));
    }
    return Detector::getErrorStatus(out);
}

// Input choices are compared by their position in the list, in addition to the input's number and
// name.
int UnderPeakDetector::isEqual(const VObject* other) const
{
    const UnderPeakDetector* o = cvCast<UnderPeakDetector>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The channel and the input compare by number and name: their own comparisons may
    // come back to this detector.
    return Detector::isEqual(other) && sameByNumberAndName(o->channel, channel, &ControlChannel::channelNumber) &&
           sameByNumberAndName<Signal>(o->inputSignal, inputSignal, &Signal::index) && o->maximum.isEqual(&maximum) &&
           o->minimum.isEqual(&minimum) && o->sensitivity.isEqual(&sensitivity) &&
           o->inputChoice.getSelectedIndex() == inputChoice.getSelectedIndex();
}

void UnderPeakDetector::putTo(VArchiver& archiver)
{
    // The layout version; getFrom accepts only 1 and reads the fields from channel to sensitivity
    // in this order. Each level is stored as the float that is sent to the controller and as the
    // Number that shows it.
    archiver.putLong(1);
    Detector::putTo(archiver);
    archiver.putObject(channel);
    archiver.putObject(inputSignal);
    archiver.putObject(&inputChoice);
    archiver.putDouble(maximumValue);
    archiver.putObject(&maximum);
    archiver.putDouble(minimumValue);
    archiver.putObject(&minimum);
    archiver.putDouble(sensitivityValue);
    archiver.putObject(&sensitivity);
    archiver.putObject(&name_);
}

void UnderPeakDetector::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { Detector::getFrom(archiver); });
    if (version == 1) {
        channel = archiver.getObjectAs<ControlChannel>();
        inputSignal = archiver.getObjectAs<InputSignal>();
        archiver.getObject(&inputChoice);
        maximumValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&maximum);
        minimumValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&minimum);
        sensitivityValue = static_cast<float>(archiver.getDouble());
        archiver.getObject(&sensitivity);
    } else {
        reportInvalidVersion(archiver, UnderPeakDetector::classInfo());
    }
    // A channel has one underpeak detector: a second naming it (one that names another
    // channel than its own) is a damaged file, and watches nothing.
    if (channel && channel->underPeakDetector && channel->underPeakDetector != this) {
        // Without the channel the block further down is skipped, so the channel keeps its present
        // detector and this one sends and connects nothing.
        channel = nullptr;
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
    }
    // The input choice follows the System's inputs again (a choice's record keeps no list)
    // and the levels the input's full scale.
    if (owner_ && owner_->inputPlusUndefinedList) {
        GenList* inputs = owner_->inputPlusUndefinedList;
        // An input missing from the list gives -1, and the choice then falls to entry 0. The lock
        // state read from the file is lifted for setList and put back afterwards.
        const int at = inputSignal ? inputs->getIndexOfItem(inputSignal) : -1;
        const int locked = inputChoice.isLocked();
        inputChoice.lock(0);
        inputChoice.setList(inputs, at >= 0 ? at : 0);
        inputChoice.lock(locked);
    }
    // Done before connectCallbacks maps the level handlers, so attaching the ranges does not send
    // anything. An undefined input supplies no range.
    if (inputSignal && !watchesNothing())
        for (Number* n : {&maximum, &minimum, &sensitivity})
            n->setRange(&inputSignal->fullScaleRange);
    if (channel) {
        channel->setUnderPeakDetector(this);
        // Sends the stored values directly, before the handlers are mapped.
        restoreConnections();
        connectCallbacks();
    }
    readCheckMark(archiver);
}

void UnderPeakDetector::writeLines(ReportWriter& writer)
{
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
    writer.writeText(6047);
    writer.beginGroup();
    writer.writeText(width, 6048, inputChoice.getSelectedName());
    // With nothing watched the levels and the action have no meaning, so the report shows just the
    // name of the selected input.
    if (!watchesNothing()) {
        writer.writeConvText(width, 6043, maximum);
        writer.writeConvText(width, 6042, minimum);
        writer.writeConvText(width, 6044, sensitivity);
        writer.writeText(width, 6010, actionChoice.getSelectedName());
    }
    writer.endGroup();
}

void UnderPeakDetector::printToPort(KRMPort& port)
{
    writeLines(port);
}

void UnderPeakDetector::printToFile(KRMFile& file)
{
    writeLines(file);
}
