/*
 * Follows one hydraulic manifold from its profile entries to a three-entry state list that
 * listeners can watch. The owning channel supplies the number; with a number above 0, setUp reads
 * the configuration and then binds the state events. An event selects an entry in stateChoice_,
 * whose select callback records the index in stateIndex_ and fires stateChanges_. When the number
 * changes, the old events are dropped before the state is reset and set up again.
 */
#include "core/objects/HydSM.h"

#include "core/objects/KRMValidObject.h"
#include "core/objects/PolledControlChannel.h"
#include "core/system/ProfileKeys.h"
#include "core/system/System.h"
#include "platform/controller/krm.h"

CV_REGISTER(HydSM, KRMSysObject)

namespace {
// A profile number of the manifold keys: missing or not a number of its range gives
// 0 (building the configuration has refused such a value with its key named).
short readShort(const ProfileKey& key, int index = 0)
{
    long value = 0;
    ProfileKeys::readInteger(key, value, nullptr, index);
    return static_cast<short>(value);
}

float readFloat(const ProfileKey& key)
{
    double value = 0.0;
    ProfileKeys::readReal(key, value);
    return static_cast<float>(value);
}
} // namespace

HydSM::HydSM()
{
    resetState();
}

HydSM::HydSM(System* owner, KRMValidObject* channel) : KRMSysObject(owner, nullptr), channel_(channel)
{
    takeNumberFromChannel();
    resetState();
    setUp();
}

HydSM::HydSM(int, System* owner, KRMValidObject* channel) : HydSM(owner, channel) {}

HydSM::~HydSM()
{
    setDeletingFlag();
    HydSM::releaseLinks();
}

// No channel, or one that is not a PolledControlChannel, gives 0, which setUp takes as having no
// number.
void HydSM::takeNumberFromChannel()
{
    auto* channel = dynamic_cast<PolledControlChannel*>(channel_);
    manifoldNumber_ = channel ? channel->getChannelNumber() : 0;
}

void HydSM::takeChannelNumber()
{
    short before = manifoldNumber_;
    takeNumberFromChannel();
    if (manifoldNumber_ == before)
        return;
    // Has to come before setUp: for a new number of 0 setUp returns early, and the events of the
    // old number would go on changing the state.
    disconnectEvents();
    resetState();
    setUp();
}

void HydSM::resetState()
{
    manifoldType_ = 0;
    relation_ = 0;
    stateIndex_ = StateOff;
    // The choice lets go of stateNames_ before the names are rebuilt, and its select callback is
    // cleared before the list is set again, so a reset does not reach onStateChoice. connectEvents
    // binds the callback again.
    stateChoice_.releaseList();
    stateNames_.removeAll();
    // The position in this list is the state index: 0, 1 and 2 must match StateOff, StateLow and
    // StateHigh, because onStateChoice looks the index up here.
    stateNames_.addItem(Text::resource(8040), nullptr);
    stateNames_.addItem(Text::resource(8041), nullptr);
    stateNames_.addItem(Text::resource(8042), nullptr);
    int wasLocked = stateChoice_.isLocked();
    stateChoice_.lock(0);
    stateChoice_.clearSelectCB();
    stateChoice_.setList(&stateNames_, 0);
    stateChoice_.lock(wasLocked);
}

void HydSM::setUp()
{
    // A manifold without a number (a record that failed to read) is neither configured
    // nor connected: its events would be another source's.
    if (manifoldNumber_ <= 0)
        return;
    readConfig();
    connectEvents();
}

void HydSM::readConfig()
{
    const short n = manifoldNumber_;
    manifoldType_ = readShort(ProfileKeys::ManifoldType, n);
    // Type 0 takes its master from the profile: for manifold 3, an entry of 1 gives master 1 and
    // relation 2, an entry of 0 gives relation 1. With another type the manifold is its own
    // master, with relation 0.
    if (manifoldType_ == 0) {
        masterNumber_ = readShort(ProfileKeys::ManifoldSlave, n);
        relation_ = masterNumber_ == 0 ? 1 : 2;
    } else {
        masterNumber_ = n;
        relation_ = 0;
    }
    const bool real = KRMObject::programRunMode == KRMObject::RealController;
    if (real) {
        clearStatus();
        HioSetHsmConfig(n, static_cast<int16_t>(manifoldType_), masterNumber_, statusWord());
    }
    if (manifoldType_ == 3) {
        lowRate_ = readShort(ProfileKeys::LowRate);
        highRate_ = readShort(ProfileKeys::HighRate);
        offRate_ = readShort(ProfileKeys::OffRate);
        lowLevel_ = readFloat(ProfileKeys::LowLevel);
        if (real)
            HioPropValve(lowLevel_, lowRate_, 100.0f, highRate_, offRate_, statusWord());
    }
}

void HydSM::connectEvents()
{
    int wasLocked = stateChoice_.isLocked();
    stateChoice_.lock(0);
    stateChoice_.setSelectCB(this, &HydSM::onStateChoice);
    stateChoice_.lock(wasLocked);
    // connectedNumber_ keeps a second call under the same number from binding the three events
    // twice; the select callback above is rebound in either case.
    if (manifoldNumber_ <= 0 || connectedNumber_ == manifoldNumber_)
        return;
    disconnectEvents();
    const int n = manifoldNumber_;
    // The bases lie 4 apart, so numbers 1 to 4 get separate ids: manifold 1 has 23, 27 and 31,
    // manifold 4 has 26, 30 and 34.
    for (int base : {22, 26, 30})
        connectSystemEvent(n + base, EventCB(this, &HydSM::onHsmEvent));
    connectedNumber_ = manifoldNumber_;
}

void HydSM::releaseLinks()
{
    if (linksReleased())
        return;
    stateChoice_.clearSelectCB();
    // Before the base call: once that has marked the links released, disconnectSystemEvent does
    // nothing.
    disconnectEvents();
    stateChoice_.releaseList();
    KRMSysObject::releaseLinks();
}

void HydSM::disconnectEvents()
{
    if (connectedNumber_ <= 0)
        return;
    // The number used at connecting, not manifoldNumber_, which takeChannelNumber has already
    // replaced.
    const int n = connectedNumber_;
    for (int base : {22, 26, 30})
        disconnectSystemEvent(n + base, EventCB(this, &HydSM::onHsmEvent));
    connectedNumber_ = 0;
}

int HydSM::onHsmEvent(int eventId)
{
    // Undoes the number added at connecting: for manifold 2 the id 28 gives 28 + 1 - 2 = 27, the
    // second entry. An id outside the three changes nothing.
    switch (eventId + 1 - manifoldNumber_) {
    case 23:
        stateChoice_.setSelectedIndex(0);
        break;
    case 27:
        stateChoice_.setSelectedIndex(1);
        break;
    case 31:
        stateChoice_.setSelectedIndex(2);
        break;
    default:
        break;
    }
    return 1;
}

int HydSM::onStateChoice(ListItem& choice, MStatus* status)
{
    stateIndex_ = stateNames_.getIndexOfName(choice.getName());
    notifyStateChange(static_cast<int>(stateIndex_));
    if (status)
        status->clear();
    return 1;
}

int HydSM::conStateChangeCB(const Callback& cb)
{
    stateChanges_.add(cb);
    return 1;
}

int HydSM::disconStateChangeCB(const Callback& cb)
{
    stateChanges_.disconnect(cb);
    return 1;
}

void HydSM::notifyStateChange(int state)
{
    stateChanges_.fire(state);
}

int HydSM::hasHpsFrame() const
{
    return owner_ && owner_->frameType == 0 ? 0 : 1;
}

void HydSM::printToPort(KRMPort& port)
{
    KRMSysObject::printToPort(port);
}

void HydSM::printToFile(KRMFile& file)
{
    KRMSysObject::printToFile(file);
}

int HydSM::isEqual(const VObject* other) const
{
    const HydSM* o = cvCast<HydSM>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The channel is compared by its name: comparing it whole would compare its
    // manifold again.
    bool sameChannel = o->channel_ == channel_ ||
                       (o->channel_ && channel_ && o->channel_->getName() == channel_->getName());
    return KRMSysObject::isEqual(other) && o->manifoldNumber_ == manifoldNumber_ && sameChannel &&
           o->stateIndex_ == stateIndex_ && o->stateChoice_.getSelectedIndex() == stateChoice_.getSelectedIndex() &&
           o->stateNames_.isEqual(&stateNames_) && o->manifoldType_ == manifoldType_ &&
           o->relation_ == relation_ && o->masterNumber_ == masterNumber_ && o->lowRate_ == lowRate_ &&
           o->highRate_ == highRate_ && o->offRate_ == offRate_;
}

void HydSM::putTo(VArchiver& archiver)
{
    // The version stands before the base part here, and getFrom has to read in the same order.
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putObject(channel_);
}

void HydSM::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version != 1) {
        KRMObject::reportInvalidVersion(archiver, HydSM::classInfo());
        return;
    }
    channel_ = archiver.getOwnerAs<KRMValidObject>();
    takeNumberFromChannel();
    // The present station's profile applies; the state starts as Off.
    resetState();
    setUp();
}
