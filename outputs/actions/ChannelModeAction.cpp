/*
 * Keeps up to four channel entries in step with the valid channel list, the modes they name and
 * the controller. Choosing a channel selects its entry and offers that channel's modes; the
 * derived kind's modeChoiceCB then stores and sends the chosen mode. Changes to the list or to a
 * linked mode come back through callbacks that clear the entries concerned, and updateDefined
 * recounts whether each usable channel has a mode. A mode other than None is linked while an entry
 * holds it, and every release has to undo that link while the entry still knows its channel. After
 * reading, the lists and links are rebuilt first and the callbacks bound last.
 */
#include "outputs/actions/ChannelModeAction.h"

#include "control/ControlChannel.h"
#include "control/ControlMode.h"
#include "core/objects/ControllerRefusal.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/SGOnlyGenList.h"
#include "core/system/System.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER_ABSTRACT(ChannelModeAction, Action)

namespace {
// Runs `body` on the parameter with its lock lifted, then restores the lock.
template <class Body> void unlocked(Parameter& p, Body&& body)
{
    // The earlier lock state is put back, not simply set, so a lock change made inside the body
    // does not last.
    const int locked = p.isLocked();
    p.lock(0);
    body();
    p.lock(locked);
}
} // namespace

// Only the base is built here. The derived constructor must call finishConstruction itself, since
// that uses virtual methods which do not reach the derived class yet.
ChannelModeAction::ChannelModeAction(int, System* owner, short number, const Text* name)
    : Action(0, owner, number, name)
{
}

// Channel numbers start at 1 and entries at 0: channel 1 gives 0, channel 4 gives 3, and channel 5
// or a null channel gives -1. Callers must test for -1 before indexing.
int ChannelModeAction::entryOf(const ControlChannel* channel)
{
    if (!channel || channel->channelNumber < 1 || channel->channelNumber > kEntries)
        return -1;
    return channel->channelNumber - 1;
}

// False for an entry without a channel, so the channel must still be set when this decides whether
// a mode was linked.
bool ChannelModeAction::isNoneMode(int i, const ControlMode* mode) const
{
    return entries[i].channel && mode == entries[i].channel->getNoneMode();
}

bool ChannelModeAction::isComplete(int i) const
{
    return entries[i].channel && entries[i].mode && !isNoneMode(i, entries[i].mode);
}

short ChannelModeAction::handleOf(int i) const
{
    return entries[i].channel ? entries[i].channel->sgcHandle : 0;
}

short ChannelModeAction::channelOf(int i) const
{
    return entries[i].channel ? entries[i].channel->channelNumber : 0;
}

// A missing mode, or one whose number is not above 0, becomes -1, the value that also clears an
// entry.
short ChannelModeAction::modeNumberOf(const ControlMode* mode) const
{
    return mode && mode->modeNumber > 0 ? mode->modeNumber : -1;
}

void ChannelModeAction::attachChannels()
{
    GenList* list = owner_ ? owner_->channelValidList : nullptr;
    channelChoice.setList(list);
    if (channelChoice.getCount() > 0) {
        ListItem item;
        MStatus local;
        // The choice's callback is not bound yet, so the first channel is passed to it by hand;
        // this selects the entry and unlocks the mode choice.
        if (channelChoice.getSelectedItem(item, &local))
            channelChoiceCB(item, &local);
    }
    // Must be set before connectCallbacks, which subscribes to this list.
    watchedList = list;
    connectCallbacks();
}

void ChannelModeAction::connectCallbacks()
{
    if (callbacksBound_)
        return;
    // The mode choice can still be locked here, as it is after construction without a valid
    // channel, and it has to come out locked again.
    unlocked(modeChoice, [this] { modeChoice.mapSetCB(this, &ChannelModeAction::modeChoiceCB); });
    unlocked(channelChoice, [this] { channelChoice.mapSetCB(this, &ChannelModeAction::channelChoiceCB); });
    if (watchedList)
        watchedList->conListChangeCB(this, &ChannelModeAction::channelListChangedCB);
    callbacksBound_ = true;
}

// Undoes connectCallbacks and does nothing when nothing is bound. The channel choice gets its lock
// back, while the mode choice is left unlocked.
void ChannelModeAction::disconnectCallbacks()
{
    if (!callbacksBound_)
        return;
    modeChoice.lock(0);
    modeChoice.unmapSetCB();
    unlocked(channelChoice, [this] { channelChoice.unmapSetCB(); });
    if (watchedList)
        watchedList->disconListChangeCB(this, &ChannelModeAction::channelListChangedCB);
    callbacksBound_ = false;
}

void ChannelModeAction::releaseLinks()
{
    if (linksReleased())
        return;
    modeChoice.lock(0);
    // Callbacks go first, so that emptying the entries and choices does not run them. This also
    // needs watchedList, which is therefore reset only further down.
    disconnectCallbacks();
    for (int i = 0; i < kEntries; ++i)
        clearEntry(i);
    watchedList = nullptr;
    modeChoice.releaseList();
    channelChoice.releaseList();
    Action::releaseLinks();
}

// To be called from the derived destructor, because clearing an entry can call sendClear, which is
// pure virtual in this class.
void ChannelModeAction::detachChannels()
{
    setDeletingFlag();
    modeChoice.lock(0);
    disconnectCallbacks();
    for (int i = 0; i < kEntries; ++i)
        clearEntry(i);
    modeChoice.releaseList();
    channelChoice.releaseList();
}

// Makes three links that belong together: the mode knows its user, the action lists the mode among
// its uses, and setup changes reach modeChangedCB. unlinkMode takes back the same three.
void ChannelModeAction::linkMode(ControlMode* mode)
{
    mode->addUser(this);
    addUse(mode);
    mode->conSetupChangeCB(this, &ChannelModeAction::modeChangedCB);
}

void ChannelModeAction::unlinkMode(ControlMode* mode)
{
    mode->removeUser(this);
    removeUse(mode);
    mode->disconSetupChangeCB(this, &ChannelModeAction::modeChangedCB);
}

bool ChannelModeAction::releaseMode(int i, bool send)
{
    Entry& e = entries[i];
    bool cleared = true;
    if (e.mode) {
        // None modes are never linked, so there is nothing to undo for them.
        if (!isNoneMode(i, e.mode))
            unlinkMode(e.mode);
        if (send && programRunMode == RealController && e.channel) {
            clearStatus();
            sendClear(i);
            cleared = ControllerRefusal::took(*this);
        }
    }
    // The entry is emptied even when the clear was refused; the caller learns of that from the
    // result and can put the old mode back.
    e.endValue = 0.0f;
    e.mode = nullptr;
    return cleared;
}

// Runs before the entry is touched, so a refusal needs no rollback. After success the caller
// releases the mode without sending, so the clear goes out once.
int ChannelModeAction::clearBeforeNone(int i, const ControlMode* chosen, MStatus* status)
{
    const Entry& e = entries[i];
    if (programRunMode != RealController || !e.channel || !e.mode || isNoneMode(i, e.mode) || !isNoneMode(i, chosen))
        return -1;
    clearStatus();
    sendClear(i);
    if (ControllerRefusal::took(*this))
        return -1;
    return ControllerRefusal::refuse(sendFailureMessage(), *this, status);
}

void ChannelModeAction::clearEntry(int i)
{
    // The mode is released while the channel is still set: the None test, the link removal and the
    // clearing call depend on it.
    releaseMode(i);
    entries[i].channel = nullptr;
}

void ChannelModeAction::dropStrayReferences()
{
    for (int i = 0; i < kEntries; ++i) {
        Entry& e = entries[i];
        if (!e.channel)
            continue;
        // An entry may stay only if a bound callback would report the loss of its channel, and its
        // mode is either absent, None or linked from both sides.
        const bool followed = callbacksBound_ && watchedList && watchedList->getIndexOfItem(e.channel) >= 0;
        const bool linked = !e.mode || isNoneMode(i, e.mode) || (hasUse(e.mode) && e.mode->hasUser(this));
        if (followed && linked)
            continue;
        // With the mode gone, clearEntry neither unlinks it nor sends a clearing call for it.
        if (!linked)
            e.mode = nullptr; // never linked: nothing to take back from it
        clearEntry(i);
        if (i == selectedEntry) {
            // The mode choice offers the channel's modes: it lets go of them now.
            selectedEntry = -1;
            modeChoice.lock(0);
            modeChoice.releaseList();
            modeChoice.lock(1);
            noChannelSelected();
        }
    }
}

// Counts only valid channels that have an entry. With channels 1, 2 and 5 valid, two are wanted: a
// mode for channel 1 alone leaves the action undefined, modes for 1 and 2 define it. No usable
// channel at all means undefined.
void ChannelModeAction::updateDefined()
{
    int wanted = 0;
    int complete = 0;
    for (int k = 0; k < channelChoice.getCount(); ++k) {
        auto* channel = cvCast<ControlChannel>(channelChoice.getItemAt(k));
        const int i = entryOf(channel);
        if (i < 0)
            continue;
        ++wanted;
        if (entries[i].channel == channel && isComplete(i))
            ++complete;
    }
    if (wanted > 0 && complete == wanted) {
        // A part the controller refused keeps the action undefined.
        if (!isDefined() && !becomingDefined()) {
            setDefined(0);
            return;
        }
        setDefined(1);
    } else {
        setDefined(0);
    }
}

int ChannelModeAction::channelChoiceCB(ListItem& item, MStatus* status)
{
    auto* channel = cvCast<ControlChannel>(item.getObject());
    const int i = entryOf(channel);
    if (i < 0)
        return MStatus::refuse(1110, status);
    // The selected entry and its channel are set before the mode list is filled, because
    // modeChoiceCB works on whatever entry is selected.
    selectedEntry = static_cast<short>(i);
    modeChoice.lock(0);
    entries[i].channel = channel;
    channelShown();
    GenList* modes = channel->sgOnlyModes;
    // A mode already held keeps its place in the list, and modeChoiceCB recognises it as
    // unchanged. Without one the first mode offered, index 0, is selected.
    const int at = entries[i].mode && modes ? modes->getIndexOfItem(entries[i].mode) : -1;
    MStatus local;
    modeChoice.setList(modes, at >= 0 ? at : 0, &local);
    if (status)
        status->clear();
    return 1;
}

int ChannelModeAction::channelListChangedCB(GenList& list, MStatus* status)
{
    for (int i = 0; i < kEntries; ++i) {
        // Entries without a channel and those whose channel is still listed are left alone; the
        // others are cleared, which also sends the clear for their mode.
        if (!entries[i].channel || list.getIndexOfItem(entries[i].channel) >= 0)
            continue;
        clearEntry(i);
        if (i != selectedEntry)
            continue;
        if (channelChoice.getCount() == 0) {
            selectedEntry = -1;
            modeChoice.lock(1);
            noChannelSelected();
        } else {
            MStatus local;
            if (!channelChoice.setSelectedIndex(0, &local)) {
                // The first channel left is beyond the controller's four.
                selectedEntry = -1;
                modeChoice.lock(1);
                noChannelSelected();
            }
        }
    }
    // A channel that becomes valid while the action shows none is shown at once, its
    // modes offered.
    if (selectedEntry < 0 && channelChoice.getCount() > 0) {
        MStatus local;
        int taken = 0;
        // The lock is lifted only for the selection. It can fail when the first listed channel has
        // no entry here, and then nothing stays selected.
        unlocked(channelChoice, [&] { taken = channelChoice.setSelectedIndex(0, &local); });
        if (!taken) {
            selectedEntry = -1;
            modeChoice.lock(1);
        }
    }
    // Done once after all entries have settled, since a channel added or removed changes how many
    // modes are wanted.
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

int ChannelModeAction::modeChangedCB(Parameter& changed, MStatus* status)
{
    auto* mode = cvCast<ControlMode>(&changed);
    int held = -1;
    for (int i = 0; mode && i < kEntries && held < 0; ++i)
        if (entries[i].mode == mode && !isNoneMode(i, mode))
            held = i;
    // Other setup changes are ignored; only a mode being deleted or no longer defined is let go.
    if (held >= 0 && (mode->isDeleting() || !mode->isDefined())) {
        // Comes before the new selection below, which may find a replacement mode and define the
        // action again.
        setDefined(0);
        releaseMode(held);
        // Only the entry that held the mode changes; the choice shows it again when it
        // is the selected one.
        if (held == selectedEntry) {
            if (modeChoice.getCount() > 0) {
                MStatus local;
                modeChoice.setSelectedIndex(0, &local);
            } else {
                noModeOffered();
            }
        }
    }
    if (status)
        status->clear();
    return 1;
}

void ChannelModeAction::sendAll()
{
    sendType(getActionCode());
    clearStatus();
    for (int i = 0; i < kEntries; ++i) {
        if (!isComplete(i))
            continue;
        // Reading restores only the references, so the links are made here in every run mode, not
        // just when there is a controller to send to.
        linkMode(entries[i].mode);
        if (programRunMode == RealController && !sendEntry(i))
            setInError(MStatus(sendFailureMessage()));
    }
}

void ChannelModeAction::rebindChoices()
{
    // Covers a record whose entries were not read, which leaves no list to follow.
    if (!watchedList && owner_)
        watchedList = owner_->channelValidList;
    const Entry* shown = selectedEntry >= 0 && selectedEntry < kEntries ? &entries[selectedEntry] : nullptr;
    unlocked(channelChoice, [&] {
        const int at = watchedList && shown && shown->channel ? watchedList->getIndexOfItem(shown->channel) : -1;
        channelChoice.setList(watchedList, at >= 0 ? at : 0);
    });
    unlocked(modeChoice, [&] {
        GenList* modes = shown && shown->channel ? shown->channel->sgOnlyModes : nullptr;
        const int at = modes && shown->mode ? modes->getIndexOfItem(shown->mode) : -1;
        modeChoice.setList(modes, at >= 0 ? at : 0);
    });
    if (!shown || !shown->channel) {
        selectedEntry = -1;
        // Set after the block above, which would otherwise put the earlier lock state back.
        modeChoice.lock(1);
    }
}

namespace {
// Entries compare by their channel and mode: the same objects, or objects read back
// with the same numbers and names.
bool sameEntryObject(const KRMSysObject* a, const KRMSysObject* b)
{
    return a == b || (a && b && a->iam() == b->iam() && a->getName() == b->getName() &&
                      a->getDefaultName() == b->getDefaultName());
}
} // namespace

bool ChannelModeAction::entriesEqual(const ChannelModeAction& o) const
{
    // The choices compare by their selection: their lists are the channels' own.
    auto sameSelection = [](const OneOfList& a, const OneOfList& b) {
        return a.getSelectedIndex() == b.getSelectedIndex() && a.getSelectedName() == b.getSelectedName();
    };
    if (o.selectedEntry != selectedEntry || !sameSelection(o.channelChoice, channelChoice) ||
        !sameSelection(o.modeChoice, modeChoice))
        return false;
    for (int i = 0; i < kEntries; ++i)
        if (!sameEntryObject(o.entries[i].channel, entries[i].channel) ||
            !sameEntryObject(o.entries[i].mode, entries[i].mode))
            return false;
    return true;
}

// Writes all four entries, empty ones too. The flag is not stored in the record, so getEntries
// must be called with the same value or the reading position shifts.
void ChannelModeAction::putEntries(VArchiver& archiver, bool withEndValues)
{
    archiver.putLong(selectedEntry);
    for (const Entry& e : entries) {
        archiver.putObject(e.channel);
        archiver.putObject(e.mode);
        if (withEndValues)
            archiver.putDouble(e.endValue);
    }
    archiver.putObject(watchedList);
    archiver.putObject(&channelChoice);
    archiver.putObject(&modeChoice);
}

void ChannelModeAction::getEntries(VArchiver& archiver, bool withEndValues)
{
    selectedEntry = static_cast<short>(archiver.getLong());
    // Only -1 to 3 can be used as a selection; a stored 4 becomes -1, so that no later access
    // leaves the array.
    if (selectedEntry < -1 || selectedEntry >= kEntries)
        selectedEntry = -1;
    for (int i = 0; i < kEntries; ++i) {
        Entry& e = entries[i];
        e.channel = archiver.getObjectAs<ControlChannel>();
        e.mode = archiver.getObjectAs<ControlMode>();
        if (withEndValues)
            e.endValue = static_cast<float>(archiver.getDouble());
        // An entry belongs to the channel of its place, and its mode to that channel.
        if (e.channel && entryOf(e.channel) != i)
            e.channel = nullptr;
        if (!e.channel || (e.mode && e.mode->channel != e.channel))
            e.mode = nullptr;
    }
    watchedList = archiver.getObjectAs<GenList>();
    // The owner's current list wins over the stored one; without an owner the stored list stays.
    if (owner_ && watchedList != owner_->channelValidList)
        watchedList = owner_->channelValidList;
    archiver.getObject(&channelChoice);
    archiver.getObject(&modeChoice);
}

// The mode choice is locked before the channels are attached, because choosing a first channel
// unlocks it. Registration comes last, when the action already has its channel and callbacks.
void ChannelModeAction::finishConstruction(bool registering)
{
    sendType(getActionCode());
    modeChoice.lock(1);
    attachChannels();
    if (registering && owner_)
        owner_->registerAction(this);
}

int ChannelModeAction::refuseEntry(int i, MStatus* status, ControlMode* held, float heldEnd)
{
    // The refused set-up never reached the controller: nothing of it to clear.
    const int16_t refused = getStatus();
    releaseMode(i, false);
    if (held && !isNoneMode(i, held)) {
        // The controller still holds this mode, so the entry takes it back with its end level and
        // link, and the defined state is left as it was.
        entries[i].mode = held;
        entries[i].endValue = heldEnd;
        linkMode(held);
    } else {
        // The entry must have a channel here, since its None mode is taken from it.
        entries[i].mode = entries[i].channel->getNoneMode();
        setDefined(0);
    }
    return ControllerRefusal::refuse(sendFailureMessage(), refused, status);
}

// A false result tells the caller to skip its own fields; the error is already set on the action
// by then.
bool ChannelModeAction::readRecordHead(VArchiver& archiver, const VClass& kind)
{
    const long version = readVersionAndBase(archiver, [&] { Action::getFrom(archiver); });
    if (version == 1)
        return true;
    reportInvalidVersion(archiver, kind);
    setInError(MStatus(sendFailureMessage()));
    return false;
}

void ChannelModeAction::finishReading(VArchiver& archiver, bool good)
{
    // Entries are linked and sent before the callbacks are bound. The check mark is read last and
    // for a bad record too.
    if (good)
        sendAll();
    connectCallbacks();
    readCheckMark(archiver);
}
