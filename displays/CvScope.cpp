/*
 * Holds one scope's settings, channels and run state, and passes each change of sweep, refresh
 * time, trace time, update rate or channel to reconfigure. The parameters call back into setters
 * that store the new value, try it and put the old one back on refusal. The scope owns the
 * channels in channelList; the length of definedChannels, together with the enable switch, decides
 * whether the scope counts as defined. Callbacks are connected last, after building or reading a
 * record, and are taken off before the lists are deleted, so that no half-made or half-deleted
 * scope is reconfigured.
 */
#include "displays/CvScope.h"

#include "control/OwnedObjects.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/RepairNotice.h"
#include "core/system/System.h"
#include "displays/ParameterUnlock.h"
#include "displays/ScopeChannel.h"
#include "platform/parameters/Dimension.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(CvScope, KRMValidObject)

namespace {
// Upper limit of the trace time, two and a half hours in seconds; getFrom sets it again over
// whatever maximum a record holds.
constexpr float kMaxTraceTime = 9000.0f;
// Default colour of each choice: window background, graph background, X, Y1, Y2.
constexpr int kDefaultColors[5] = {7, 16, 0, 10, 13};

} // namespace

// Makes a bare scope with empty lists: no ranges, channels or connected callbacks until getFrom
// fills it from a record.
CvScope::CvScope()
{
    initDefaults();
}

CvScope::CvScope(System* owner, short number, const Text* name) : KRMValidObject(owner, name), scopeNumber(number)
{
    init(true, name);
}

// The unnamed int only selects this overload, which builds the same scope but does not register it
// with the System.
CvScope::CvScope(int, System* owner, short number, const Text* name)
    : KRMValidObject(owner, name), scopeNumber(number)
{
    init(false, name);
}

// The order matters: the closing event and the timer are cut off first so that neither calls into
// a scope being taken down, and the parameter callbacks go before the channels they would
// reconfigure.
CvScope::~CvScope()
{
    setDeletingFlag();
    disconnectSystemEvent(kClosingEvent + scopeNumber, EventCB(this, &CvScope::closingClearedCB));
    refreshTimer.stop();
    refreshTimer.setClient(nullptr);
    closing = 1;
    release();
    disconnectCallbacks();
    deleteChannelLists();
}

void CvScope::initDefaults()
{
    closing = 0;
    runState = Stopped;
    enabled = 1;
    enableState.setStateNames(Text::resource(10040), Text::resource(10041));
    // The select callback is not connected yet, so setting the state here does not run
    // enableChangedCB; enabled is set by hand above to match.
    enableState.setState(1);
    sweepType = 0;
    sweepMode = 0;
    refreshTime = 1.0f;
    traceTime = 10.0f;
    definedChannelCount = 0;
    refreshTimer.setClient([this] { timerCB(); });
    newChannelLists();
    buildColorTable();
}

void CvScope::newChannelLists()
{
    channelList = new MutexGenList();
    definedChannels = new ValidGenList();
}

// Works in two passes. All change callbacks come off first, because otherwise removing a channel
// would call reconfigure or definedChannelsChangedCB on a half-emptied scope. Then the lists and
// channels go. Both pointers end null, so a second call, as from the destructor after getFrom,
// finds only what was made since.
void CvScope::deleteChannelLists()
{
    if (channelList) {
        for (int i = 0; i < channelList->getCount(); ++i)
            if (auto* channel = cvCast<ScopeChannel>(channelList->getItemAt(i)))
                channel->disconChannelChangeCB(ScopeChannel::ChannelChangeCB(this, &CvScope::channelChangedCB));
    }
    if (definedChannels)
        definedChannels->disconListChangeCB(GenList::ListChangeCB(this, &CvScope::definedChannelsChangedCB));
    // This list watches the channels, so it is deleted while they still exist.
    delete definedChannels;
    definedChannels = nullptr;
    if (channelList) {
        // Runs from the end so that a removal does not shift the items still to visit. Each
        // channel leaves the list and the scope's charge before it deletes itself, so the list
        // never holds a dead one.
        for (int i = channelList->getCount() - 1; i >= 0; --i) {
            VObject* channel = channelList->getItemAt(i);
            channelList->removeItemAt(i);
            releaseCharge(channel);
            if (auto* c = cvCast<ScopeChannel>(channel))
                c->deleteSelf();
        }
    }
    delete channelList;
    channelList = nullptr;
}

// Entry i of the table holds the value i, so a choice's selected index is also its colour number.
// The five choices share one name list, which must be filled before they select in it: the
// defaults reach index 16.
void CvScope::buildColorTable()
{
    colorNames.removeAll();
    for (int i = 0; i < kColors; ++i) {
        colorTable[static_cast<std::size_t>(i)] = i;
        colorNames.addItem(Text::resource(10050 + i), nullptr);
    }
    for (int c = 0; c < 5; ++c)
        colorChoices[static_cast<std::size_t>(c)].setList(&colorNames, kDefaultColors[c]);
}

// Fills both lists with the program's own texts and selects the current sweepType and sweepMode by
// index, so those members must be set beforehand. getFrom calls it after reading them, which
// replaces the names that came with the record.
void CvScope::buildSweepLists()
{
    sweepTypeNames.removeAll();
    sweepTypeNames.addItem(Text::resource(10000), nullptr);
    sweepTypeNames.addItem(Text::resource(10001), nullptr);
    sweepModeNames.removeAll();
    sweepModeNames.addItem(Text::resource(10005), nullptr);
    sweepModeNames.addItem(Text::resource(10006), nullptr);
    sweepTypeList.setList(&sweepTypeNames, static_cast<int>(sweepType));
    sweepModeList.setList(&sweepModeNames, static_cast<int>(sweepMode));
}

void CvScope::init(bool registerScope, const Text* name)
{
    initDefaults();
    const Text defaultName = Text::format(Text::resource(10010), static_cast<long>(scopeNumber));
    // The default name is set even when the caller gives a name; it becomes the actual name only
    // when none is given.
    setDefaultName(defaultName);
    if (!name)
        setNameDirect(defaultName);
    buildSweepLists();
    const DimId time = Dimension::find(Text(u"Time"));
    refreshTimeRange.setRange(0.5f, 30.0f, time, 0.0f);
    refreshTimeNumber.setup(1.0f, refreshTimeRange);
    timeAxisRange.setRange(0.0f, kMaxTraceTime, time, 0.0f);
    traceTimeRange.setRange(0.1f, kMaxTraceTime, time, 0.0f);
    traceTimeNumber.setup(10.0f, traceTimeRange);
    // Called directly because the callback is not mapped yet. It brings the time axis down from
    // 9000 to 10; the old value is 10 too, so a refusal ends at the same axis.
    setTraceTime(10.0f, nullptr);
    pointCountRange.setRange(0.0f, 1.0f, DimId(), 0.0f);
    // The System's count applies when it is above 0; without an owner or with a count of 0 the
    // scope gets 3 channels.
    const short channels = owner_ && owner_->spareCount4 > 0 ? owner_->spareCount4 : 3;
    for (short i = 0; i < channels; ++i) {
        auto* channel = new ScopeChannel(owner_, this, i);
        channelList->addItem(channel->getName(), channel);
    }
    // Read by hand, since the list's change callback is connected only further down.
    definedChannelCount = definedChannels->getCount();
    updateDefined();
    // The sampling its settings give, as the read of its record finds it: a new scope
    // saved and opened again is the same scope.
    int bufferPoints = 0, blockFlag = 0, drpCount = 0;
    computeSampling(&bufferPoints, &blockFlag, &drpCount);
    connectCallbacks();
    if (registerScope && owner_)
        owner_->registerScope(this);
}

// Undone in three places: disconnectCallbacks covers the parameters, the update rate and the
// colours, deleteChannelLists the two lists, and the destructor and releaseLinks the closing
// event. A connection added here needs its counterpart in one of them.
void CvScope::connectCallbacks()
{
    whileUnlocked(sweepTypeList, [&] { sweepTypeList.setSelectCB(this, &CvScope::sweepTypeChangedCB); });
    whileUnlocked(sweepModeList, [&] { sweepModeList.setSelectCB(this, &CvScope::sweepModeChangedCB); });
    whileUnlocked(refreshTimeNumber, [&] { refreshTimeNumber.mapSetCB(this, &CvScope::setRefreshTime); });
    whileUnlocked(traceTimeNumber, [&] { traceTimeNumber.mapSetCB(this, &CvScope::setTraceTime); });
    whileUnlocked(enableState, [&] { enableState.setSelectCB(this, &CvScope::enableChangedCB); });
    if (definedChannels)
        definedChannels->conListChangeCB(this, &CvScope::definedChannelsChangedCB);
    if (channelList)
        for (int i = 0; i < channelList->getCount(); ++i)
            if (auto* channel = cvCast<ScopeChannel>(channelList->getItemAt(i)))
                channel->conChannelChangeCB(ScopeChannel::ChannelChangeCB(this, &CvScope::channelChangedCB));
    if (owner_)
        owner_->updateRate.conSetupChangeCB(this, &CvScope::updateRateChangedCB);
    for (OneOfList& choice : colorChoices)
        choice.conSelectionChangeCB(this, &CvScope::colorChoiceCB);
    // Each scope listens to an event of its own, number 3 to kClosingEvent + 3, so scopeNumber
    // must be final by now.
    connectSystemEvent(kClosingEvent + scopeNumber, EventCB(this, &CvScope::closingClearedCB));
}

// Cuts the links to other objects but leaves the channels in place for the destructor. The guard
// makes a repeated call do nothing.
void CvScope::releaseLinks()
{
    if (linksReleased())
        return;
    disconnectSystemEvent(kClosingEvent + scopeNumber, EventCB(this, &CvScope::closingClearedCB));
    disconnectCallbacks();
    if (definedChannels)
        definedChannels->releaseLinks();
    KRMValidObject::releaseLinks();
}

void CvScope::disconnectCallbacks()
{
    // The locks are lifted before the callbacks are cleared, and they stay off afterwards.
    for (Parameter* p : std::initializer_list<Parameter*>{&enableState, &sweepTypeList, &sweepModeList,
                                                          &refreshTimeNumber, &traceTimeNumber})
        p->lock(0);
    sweepTypeList.clearSelectCB();
    sweepModeList.clearSelectCB();
    refreshTimeNumber.unmapSetCB();
    traceTimeNumber.unmapSetCB();
    enableState.clearSelectCB();
    if (owner_)
        owner_->updateRate.disconSetupChangeCB(this, &CvScope::updateRateChangedCB);
    for (OneOfList& choice : colorChoices)
        choice.disconSelectionChangeCB(this, &CvScope::colorChoiceCB);
}

void CvScope::watchChannel(ScopeChannel* channel)
{
    if (definedChannels && channel)
        definedChannels->watchObject(channel);
}

// Gives null when there is no list or the item is not a ScopeChannel, so callers must check.
ScopeChannel* CvScope::channelAt(int index) const
{
    return channelList ? cvCast<ScopeChannel>(channelList->getItemAt(index)) : nullptr;
}

// ---- settings ----

int CvScope::enableChangedCB(ListItem& item, MStatus* status)
{
    // The state is recognised by its text, so this must be the same resource that initDefaults
    // gave as the second state name.
    enabled = item.getName() == Text::resource(10041) ? 1 : 0;
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

int CvScope::sweepTypeChangedCB(ListItem& item, MStatus* status)
{
    const long old = sweepType;
    // reconfigure takes no value, so the new setting must be in the member before the call. On
    // refusal the old one returns, and the 0 tells the parameter that the change was not taken.
    // The status is cleared only on success, so a refusal's reason reaches the caller.
    sweepType = sweepTypeNames.getIndexOfName(item.getName());
    if (!reconfigure(status)) {
        sweepType = old;
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}

int CvScope::sweepModeChangedCB(ListItem& item, MStatus* status)
{
    const long old = sweepMode;
    sweepMode = sweepModeNames.getIndexOfName(item.getName());
    if (!reconfigure(status)) {
        sweepMode = old;
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}

int CvScope::setRefreshTime(float value, MStatus* status)
{
    const float old = refreshTime;
    refreshTime = value;
    if (!reconfigure(status)) {
        refreshTime = old;
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}

int CvScope::setTraceTime(float value, MStatus* status)
{
    const float old = traceTime;
    traceTime = value;
    // The axis changes together with the trace time, before reconfigure runs. If 20 is refused
    // after 10, both go back to 10.
    timeAxisRange.setMaximum(value);
    if (!reconfigure(status)) {
        traceTime = old;
        timeAxisRange.setMaximum(old);
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}

// An enabled scope with 1 defined channel is not defined, with 2 it is; a disabled one never is,
// whatever its count.
int CvScope::updateDefined()
{
    if (!enabled || definedChannelCount < 2) {
        setDefined(0);
        return 0;
    }
    setDefined(1);
    return 1;
}

int CvScope::definedChannelsChangedCB(GenList& list, MStatus* status)
{
    definedChannelCount = list.getCount();
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

int CvScope::channelChangedCB(ScopeChannel&, MStatus*)
{
    // The change has already happened in the channel and cannot be refused from here, so the
    // result is dropped and no status is passed.
    reconfigure(nullptr);
    return 1;
}

int CvScope::updateRateChangedCB(Parameter&, MStatus*)
{
    // The sampling depends on the System's rate, so it is worked out again when that rate's setup
    // changes.
    reconfigure(nullptr);
    return 1;
}

int CvScope::colorChoiceCB(OneOfList&, MStatus*)
{
    fireColorChange(1);
    return 1;
}

int CvScope::closingClearedCB(int)
{
    closing = 0;
    return 1;
}

// The argument must be 0 to 4, in the order of kDefaultColors. Without a valid selection the first
// colour is given. The pointer leads into this scope's table and is good only while the scope
// lives.
const int* CvScope::getColor(int which) const
{
    const int index = colorChoices[static_cast<std::size_t>(which)].getSelectedIndex();
    return index >= 0 && index < kColors ? &colorTable[static_cast<std::size_t>(index)] : &colorTable[0];
}

int CvScope::conStateChangeCB(const Callback& cb)
{
    stateChanges_.add(cb);
    return 1;
}

void CvScope::disconStateChangeCB(const Callback& cb)
{
    stateChanges_.disconnect(cb);
}

int CvScope::conDataUpdateCB(const Callback& cb)
{
    dataUpdates_.add(cb);
    return 1;
}

void CvScope::disconDataUpdateCB(const Callback& cb)
{
    dataUpdates_.disconnect(cb);
}

int CvScope::conColorChangeCB(const Callback& cb)
{
    colorChanges_.add(cb);
    return 1;
}

void CvScope::disconColorChangeCB(const Callback& cb)
{
    colorChanges_.disconnect(cb);
}

int CvScope::getErrorStatus(MStatus* out)
{
    // A scope the controller gave no acquisition keeps its channels; the operator is told.
    if (isInError())
        RepairNotice::add(getName(), RepairNotice::refusal(errorStatus()) +
                                         Text(u"; it has no data acquisition on the controller."));
    // Channels are asked only when the base reports something. Each writes into a scratch status,
    // so out keeps the scope's own.
    if (KRMObject::getErrorStatus(out) && channelList)
        for (int i = 0; i < channelList->getCount(); ++i)
            if (auto* channel = cvCast<ScopeChannel>(channelList->getItemAt(i))) {
                MStatus scratch;
                channel->getErrorStatus(&scratch);
            }
    return 1;
}

// ---- record ----

int CvScope::isEqual(const VObject* other) const
{
    const CvScope* o = cvCast<CvScope>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // The sweep mode and trace time are not compared here, and the refresh times must match
    // exactly.
    return KRMValidObject::isEqual(other) && o->scopeNumber == scopeNumber &&
           o->sweepTypeList.isEqual(&sweepTypeList) && o->refreshTime == refreshTime;
}

// The order of these calls is the record's format: getFrom reads item by item in the same order,
// so a new field needs a new version number and a matching read. getFrom always expects the run
// state, which an image lacks, so an image serves for comparison only.
void CvScope::putTo(VArchiver& archiver)
{
    archiver.putLong(2);
    KRMValidObject::putTo(archiver);
    archiver.putLong(scopeNumber);
    archiver.putLong(enabled);
    archiver.putObject(&sweepTypeNames);
    archiver.putObject(&sweepTypeList);
    archiver.putLong(sweepType);
    archiver.putObject(&sweepModeNames);
    archiver.putObject(&sweepModeList);
    archiver.putLong(sweepMode);
    archiver.putObject(&refreshTimeRange);
    archiver.putObject(&refreshTimeNumber);
    archiver.putDouble(refreshTime);
    archiver.putObject(&traceTimeRange);
    archiver.putObject(&timeAxisRange);
    archiver.putObject(&traceTimeNumber);
    archiver.putDouble(traceTime);
    archiver.putObject(&pointCountRange);
    // Whether the scope runs is not a setting: an image compared for changes leaves it out.
    if (!archiver.isImage())
        archiver.putLong(runState);
    archiver.putObject(channelList);
    archiver.putObject(definedChannels);
    archiver.putLong(definedChannelCount);
    for (const OneOfList& choice : colorChoices)
        archiver.putLong(choice.getSelectedIndex());
    archiver.putObject(&name_);
}

// Replaces the whole scope by the record's. The old callbacks and channels go first, so that
// values set while reading do not reconfigure a half-read scope; allocation and connecting wait
// until everything is in.
void CvScope::getFrom(VArchiver& archiver)
{
    disconnectCallbacks();
    deleteChannelLists();
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    // Version 2 records are accepted only in a system archive of version 2 or later; an older
    // archive may hold only version 1.
    const bool known = systemArchiveVersion >= 2 ? (version == 1 || version == 2) : version == 1;
    if (!known) {
        reportInvalidVersion(archiver, CvScope::classInfo());
        // The old lists are already deleted, so the refused scope gets empty ones.
        newChannelLists();
        return;
    }
    scopeNumber = static_cast<short>(archiver.getLong());
    enabled = archiver.getLong();
    // The switch itself is not in the record, so its state is set from the flag.
    enableState.setState(enabled ? 1 : 0);
    archiver.getObject(&sweepTypeNames);
    archiver.getObject(&sweepTypeList);
    sweepType = archiver.getLong();
    archiver.getObject(&sweepModeNames);
    archiver.getObject(&sweepModeList);
    sweepMode = archiver.getLong();
    archiver.getObject(&refreshTimeRange);
    // The number is detached from its range while it is read and then tied to this scope's own
    // range member again; the trace time below is handled the same way.
    refreshTimeNumber.releaseRange();
    archiver.getObject(&refreshTimeNumber);
    refreshTimeNumber.setRange(&refreshTimeRange);
    refreshTime = static_cast<float>(archiver.getDouble());
    archiver.getObject(&traceTimeRange);
    archiver.getObject(&timeAxisRange);
    traceTimeNumber.releaseRange();
    archiver.getObject(&traceTimeNumber);
    traceTimeNumber.setRange(&traceTimeRange);
    traceTime = static_cast<float>(archiver.getDouble());
    traceTimeRange.setMaximum(kMaxTraceTime);
    archiver.getObject(&pointCountRange);
    // The stored run state is read only to keep the place in the record.
    archiver.getLong();
    runState = Stopped; // a scope read back never runs on its own
    // Each list is of its class or is not made at all: one of another class would be
    // dropped with the channels it brought along left behind.
    const std::size_t mark = archiver.createdObjects().size();
    channelList = owned::take<MutexGenList>(archiver);
    if (!channelList)
        channelList = new MutexGenList();
    // The channel list owns its channels, each made by this record, and holds nothing
    // else: anything other came with a damaged file, and goes with a format error.
    for (int i = channelList->getCount() - 1; i >= 0; --i) {
        VObject* item = channelList->getItemAt(i);
        if (cvCast<ScopeChannel>(item) && takeCharge(item))
            continue;
        channelList->removeItemAt(i);
        owned::releaseUnkept(archiver, mark, item);
        archiver.fail({VArchiver::fileFormatError, u"File format error"});
    }
    definedChannels = owned::take<ValidGenList>(archiver);
    if (!definedChannels)
        definedChannels = new ValidGenList();
    definedChannelCount = archiver.getLong();
    // All five values are read for either version, so that the reading position stays right even
    // when they are not used.
    for (std::size_t c = 0; c < colorChoices.size(); ++c) {
        const long index = archiver.getLong();
        // Colours of the first record version are not used: the defaults stay.
        if (version == 2 && index >= 0 && index < kColors)
            colorChoices[c].setSelectedIndex(static_cast<int>(index));
    }
    buildSweepLists();
    setDefaultName(Text::format(Text::resource(10010), static_cast<long>(scopeNumber)));
    MStatus allocation;
    // A refusal does not fail the read: the scope stays with its channels, marked in error, and
    // getErrorStatus tells the operator later.
    if (!allocate(&allocation))
        setInError(allocation);
    connectCallbacks();
    readCheckMark(archiver);
}
