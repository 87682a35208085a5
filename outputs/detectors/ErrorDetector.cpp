/*
 * Arms a pair of actions in the controller for the minimum and maximum error of one control
 * channel, and turns the trips that come back into fault texts. A choice on either side goes
 * through bindSide with sendErrorActions as its sender, and that hands both sides to
 * SgcErrorEnable in one call. Construction and loading both finish with connectCallbacks;
 * releaseLinks undoes its links to the channel while the channel pointer is still set. A pair
 * refused during loading is noted by restoreConnections and replaced later, in getErrorStatus.
 */
#include "outputs/detectors/ErrorDetector.h"

#include "control/ControlChannel.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/ValidGenList.h"
#include "core/system/ProfileKeys.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "outputs/actions/Action.h"
#include "platform/controller/ControllerHandle.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

#include <string>

CV_REGISTER(ErrorDetector, Detector)

namespace {
// Trip events: channel n raises n + 58 on its minimum error and n + 62 on its maximum.
constexpr int kMinimumTrip = 58;
// The two bases are 4 apart, so event ids stay distinct for channels 1 to 4: minimum errors use 59
// to 62 and maximum errors 63 to 66. A channel 5 would raise 63 for its minimum, the id of channel
// 1's maximum.
constexpr int kMaximumTrip = 62;
constexpr short kMaxNameLength = 200;
} // namespace

ErrorDetector::ErrorDetector()
{
    initDefaults();
}

ErrorDetector::ErrorDetector(System* owner, ControlChannel* ch) : Detector(0, owner), channel(ch)
{
    init(0);
}

// The unnamed int only selects this overload; its value is not read.
ErrorDetector::ErrorDetector(int, System* owner, ControlChannel* ch) : Detector(0, owner), channel(ch)
{
    init(1);
}

ErrorDetector::~ErrorDetector()
{
    setDeletingFlag();
    // Deleted on its own (not with its channel's configuration): the channel forgets it.
    if (channel && channel->errorDetector == this)
        channel->clearErrorDetector();
    // This comes last because it sets channel to null, and the check above still needs the
    // pointer. If the links were released earlier it returns at once.
    ErrorDetector::releaseLinks();
}

void ErrorDetector::releaseLinks()
{
    if (linksReleased())
        return;
    releaseSide(maxActionChoice, maxAction, &ErrorDetector::maxActionChangedCB);
    if (channel) {
        channel->disconNameChangeCB(NameChangeCB(this, &ErrorDetector::channelRenamedCB));
        // The ids must be worked out while channel is set, since channelNumber() falls back to 0
        // without it. For channel 2 this drops events 60 and 64; after the pointer is cleared it
        // would name 58 and 62 and leave the real ones connected.
        followTrips(channelNumber() + kMinimumTrip, channelNumber() + kMaximumTrip, &ErrorDetector::tripCB, false);
        channel = nullptr;
    }
    Detector::releaseLinks();
}

void ErrorDetector::initDefaults()
{
    maxAction = nullptr;
    setMaxNameLength(kMaxNameLength);
}

short ErrorDetector::channelNumber() const
{
    return channel ? channel->channelNumber : 0;
}

short ErrorDetector::handle() const
{
    return channel ? channel->sgcHandle : 0;
}

void ErrorDetector::init(int flag)
{
    initDefaults();
    sendDefaultActions();
    // Taken straight after the Disabled pair was sent, so it holds the answer to that call and not
    // to a later one.
    madeRefused_ = getStatus();
    if (channel)
        getNameParm().puts(Text::format(Text::resource(6021), channel->getName()));
    takeList(maxActionChoice, owner_ ? owner_->actionValidList : nullptr, &ErrorDetector::setMaxAction);
    connectCallbacks();
    if (flag == 0 && owner_)
        owner_->registerChannelDetector(this);
}

int ErrorDetector::sendDefaultActions()
{
    // The lambda passes the detector's own status word to the controller call, which is how init
    // can read the outcome through getStatus().
    return sendDisabledPair(channel, [this](short minimum, short maximum) {
        SgcErrorEnable(handle(), minimum, maximum, statusWord());
    });
}

// Used by both init and getFrom. What is connected to the channel here needs its counterpart in
// releaseLinks, with the same callback and the same event ids.
void ErrorDetector::connectCallbacks()
{
    if (channel)
        channel->conNameChangeCB(NameChangeCB(this, &ErrorDetector::channelRenamedCB));
    mapUnlocked(maxActionChoice, this, &ErrorDetector::setMaxAction);
    if (channel)
        followTrips(channelNumber() + kMinimumTrip, channelNumber() + kMaximumTrip, &ErrorDetector::tripCB, true);
}

int ErrorDetector::setAction(ListItem& item, MStatus* status)
{
    // The base's action is the side being changed and maxAction the one that stays; setMaxAction
    // passes the same two the other way round.
    return bindSide(action, maxAction, &Detector::actionChangedCB, &ErrorDetector::sendErrorActions, item, status);
}

int ErrorDetector::setMaxAction(ListItem& item, MStatus* status)
{
    return bindSide(maxAction, action, &ErrorDetector::maxActionChangedCB, &ErrorDetector::sendErrorActions, item,
                    status);
}

int ErrorDetector::sendErrorActions(MStatus* status)
{
    // The minimum action goes first and the maximum second, matching the order in which the lambda
    // hands them to SgcErrorEnable. Swapping them here would arm each action on the opposite side.
    return sendActionPair(channel, 1113, action, maxAction, 1104, status, [this](short minimum, short maximum) {
        SgcErrorEnable(handle(), minimum, maximum, statusWord());
    });
}

// Sends the pair again from the actions held now. A refusal is dropped on purpose: the local
// status is ignored and the detector's own is cleared, so nothing of it lingers.
void ErrorDetector::resendRecords()
{
    MStatus ignored;
    sendErrorActions(&ignored);
    clearStatus();
}

int ErrorDetector::maxActionChangedCB(Parameter& changed, MStatus* status)
{
    return sideActionChanged(changed, status, maxAction, action, maxActionChoice, &ErrorDetector::maxActionChangedCB);
}

int ErrorDetector::tripCB(int eventId)
{
    if (!channel)
        return 0;
    // For channel 2, event 60 gives 60 + 1 - 2 = 59, which is kMinimumTrip + 1, and event 64 gives
    // 63, the maximum side. An id that fits neither side adds no fault, yet the method still
    // returns 1.
    const int side = eventId + 1 - channelNumber();
    if (side == kMinimumTrip + 1)
        addFault(6032, channel->getName());
    else if (side == kMaximumTrip + 1)
        addFault(6033, channel->getName());
    return 1;
}

bool ErrorDetector::isHeld() const
{
    // The link must run both ways: having a channel is not enough if that channel names another
    // detector or none.
    return channel && channel->errorDetector == this;
}

int ErrorDetector::resetDetector()
{
    if (!channel)
        return 0;
    if (programRunMode == RealController) {
        // Cleared first so that took() below judges this reset and not an earlier call.
        clearStatus();
        SgcResetErrCheck(handle(), statusWord());
    }
    return ControllerRefusal::took(*this) ? 1 : 0;
}

LatchedTrip ErrorDetector::standaloneReset() const
{
    // The channel's error check is reset through a segment generator of the channel's
    // own, given back at once: the detector's may be gone with its configuration.
    const short number = channelNumber();
    // The closure captures the number by value and not this, so it can run after the detector has
    // been destroyed.
    return {Text(), "error check " + std::to_string(number), [number] {
                int16_t status = 0;
                if (programRunMode != RealController)
                    return status;
                SgcHandle generator;
                SgcAllocate(generator.receive(), number, 1, &status);
                if (status == 0)
                    SgcResetErrCheck(generator, &status);
                int16_t closed = 0;
                generator.close(&closed);
                // The first failure wins: a status from allocating or resetting is returned before
                // one from closing, which shows only when the earlier steps gave 0.
                return status ? status : closed;
            }};
}

int ErrorDetector::channelRenamedCB(KRMSysObject&, MStatus*)
{
    if (channel)
        getNameParm().puts(Text::format(Text::resource(6021), channel->getName()));
    return 1;
}

void ErrorDetector::nameChanged()
{
    setTag(getName());
}

void ErrorDetector::restoreConnections()
{
    linkAction(maxAction, &ErrorDetector::maxActionChangedCB);
    MStatus local;
    // A refusal does not stop the loading. It is kept as the object's error until getErrorStatus
    // repairs the pair.
    if (!sendErrorActions(&local))
        setInError(local);
}

int ErrorDetector::getErrorStatus(MStatus* out)
{
    followActionList(maxActionChoice, maxAction, OneOfList::SelectCB(this, &ErrorDetector::setMaxAction));
    // Detector::setAction is virtual, so this pointer to member still ends in
    // ErrorDetector::setAction.
    followActionList(actionChoice, action, OneOfList::SelectCB(this, &Detector::setAction));
    if (isInError()) {
        // The pair the controller refused goes back to the Disabled action on both sides;
        // the channel stays as it is.
        MStatus why;
        // The reason is read before clearInError(), because the repair notice below quotes it.
        KRMObject::getErrorStatus(&why);
        clearInError();
        // The read reset the box: its error check holds the Disabled pair, which a
        // controller that refused the pair would refuse again.
        VObject* disabled = owner_ ? owner_->fixedAction1 : nullptr;
        MStatus local;
        controllerHoldsDisabled_ = true;
        actionChoice.setSelectedObject(disabled, &local);
        maxActionChoice.setSelectedObject(disabled, &local);
        // Lowered as soon as both sides are selected, so that later choices are not taken for ones
        // the controller already holds.
        controllerHoldsDisabled_ = false;
        RepairNotice::add(getName(), RepairNotice::refusal(why) + Text(u"; it was set back to the Disabled action."));
    }
    return Detector::getErrorStatus(out);
}

// The choices are compared by position, so the same action at a different place in the two lists
// counts as a difference.
int ErrorDetector::isEqual(const VObject* other) const
{
    const ErrorDetector* o = cvCast<ErrorDetector>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The channel is compared by its number and name: its own comparison asks this detector.
    return Detector::isEqual(other) && sameByNumberAndName(o->channel, channel, &ControlChannel::channelNumber) &&
           o->maxActionChoice.getSelectedIndex() == maxActionChoice.getSelectedIndex() &&
           sameOrEqual(o->maxAction, maxAction);
}

void ErrorDetector::putTo(VArchiver& archiver)
{
    // The layout version. getFrom takes only version 1 and reads the channel, the action and the
    // choice in the order written here, so a change of order or content has to be made in both
    // methods.
    archiver.putLong(1);
    Detector::putTo(archiver);
    archiver.putObject(channel);
    archiver.putObject(maxAction);
    archiver.putObject(&maxActionChoice);
    archiver.putObject(&name_);
}

void ErrorDetector::getFrom(VArchiver& archiver)
{
    const long version = readVersionAndBase(archiver, [&] { Detector::getFrom(archiver); });
    if (version == 1) {
        channel = archiver.getObjectAs<ControlChannel>();
        maxAction = archiver.getObjectAs<Action>();
        archiver.getObject(&maxActionChoice);
    } else {
        reportInvalidVersion(archiver, ErrorDetector::classInfo());
    }
    // A channel has one error detector: a second naming it (one that names another
    // channel than its own) is a damaged file, and watches nothing.
    if (channel && channel->errorDetector && channel->errorDetector != this) {
        // With the pointer cleared, the block below is skipped: the channel keeps the detector it
        // has, and this one sends nothing and connects nothing.
        channel = nullptr;
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
    }
    if (channel) {
        channel->setErrorDetector(this);
        restoreConnections();
        connectCallbacks();
    }
    readCheckMark(archiver);
}

void ErrorDetector::writeLines(ReportWriter& writer)
{
    // The column width is itself a text resource, converted to a number here.
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(7070)));
    writer.writeText(6410);
    writer.beginGroup();
    writer.writeText(width, 6046, maxActionChoice.getSelectedName());
    writer.writeText(width, 6045, actionChoice.getSelectedName());
    writer.endGroup();
}

void ErrorDetector::printToPort(KRMPort& port)
{
    writeLines(port);
}

void ErrorDetector::printToFile(KRMFile& file)
{
    writeLines(file);
}
