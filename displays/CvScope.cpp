#include "displays/CvScope.h"

#include "control/OwnedObjects.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "displays/ParameterUnlock.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/krm.h"
#include "displays/ScopeChannel.h"
#include "platform/parameters/Dimension.h"
#include "displays/CVPoints.h"
#include "platform/winkit/VArchiver.h"
#include "signals/Signal.h"

#include <algorithm>

CV_REGISTER(CvScope, KRMValidObject)

namespace {
constexpr int kBufferEvent = 274;
constexpr int kDoneEvent = 276;
constexpr int kClosingEvent = 278;
constexpr float kMaxTraceTime = 9000.0f;
// Default colour of each choice: window background, graph background, X, Y1, Y2.
constexpr int kDefaultColors[5] = {7, 16, 0, 10, 13};

} // namespace

CvScope::CvScope()
{
    initDefaults();
}

CvScope::CvScope(System* owner, short number, const Text* name) : KRMValidObject(owner, name), scopeNumber(number)
{
    init(true, name);
}

CvScope::CvScope(int, System* owner, short number, const Text* name)
    : KRMValidObject(owner, name), scopeNumber(number)
{
    init(false, name);
}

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

void CvScope::deleteChannelLists()
{
    if (channelList) {
        for (int i = 0; i < channelList->getCount(); ++i)
            if (auto* channel = cvCast<ScopeChannel>(channelList->getItemAt(i)))
                channel->disconChannelChangeCB(ScopeChannel::ChannelChangeCB(this, &CvScope::channelChangedCB));
    }
    if (definedChannels)
        definedChannels->disconListChangeCB(GenList::ListChangeCB(this, &CvScope::definedChannelsChangedCB));
    delete definedChannels;
    definedChannels = nullptr;
    if (channelList) {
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
    setTraceTime(10.0f, nullptr);
    pointCountRange.setRange(0.0f, 1.0f, DimId(), 0.0f);
    const short channels = owner_ && owner_->spareCount4 > 0 ? owner_->spareCount4 : 3;
    for (short i = 0; i < channels; ++i) {
        auto* channel = new ScopeChannel(owner_, this, i);
        channelList->addItem(channel->getName(), channel);
    }
    definedChannelCount = definedChannels->getCount();
    updateDefined();
    connectCallbacks();
    if (registerScope && owner_)
        owner_->registerScope(this);
}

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
    connectSystemEvent(kClosingEvent + scopeNumber, EventCB(this, &CvScope::closingClearedCB));
}

void CvScope::disconnectCallbacks()
{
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

ScopeChannel* CvScope::channelAt(int index) const
{
    return channelList ? cvCast<ScopeChannel>(channelList->getItemAt(index)) : nullptr;
}

// ---- settings ----

// ---- acquisition ----

bool CvScope::realMode() const
{
    return programRunMode == RealController;
}

ScopeChannel* CvScope::definedChannelAt(int position) const
{
    return definedChannels ? cvCast<ScopeChannel>(definedChannels->getItemAt(position)) : nullptr;
}

namespace {
// The whole number of periods in a time: the stored single-precision values divided
// as the controller's tables were made (in double precision), truncated.
int truncated(float time, float period)
{
    return static_cast<int>(static_cast<double>(time) / static_cast<double>(period));
}
} // namespace

int CvScope::computeSampling(int* bufferPoints, int* blockFlag, int* drpCount)
{
    const float T = traceTime;
    const float R = refreshTime;
    const float U = owner_ && owner_->currentRate > 0.0f ? owner_->currentRate : 1000.0f;
    int N = 0;
    float P = 0.0f;
    int points = 0;
    if (R >= T) {
        acquisitionKind = 0;
        *blockFlag = 1;
        const float minimum = 2.0f / U;
        N = 1024;
        P = T / static_cast<float>(N);
        if (P < minimum) {
            P = minimum;
            N = truncated(T, P);
        }
        if (N > 1024) {
            N = 1024;
            P = T / static_cast<float>(N);
        }
        if (static_cast<float>(N) / R > 128.0f) {
            N = static_cast<int>(R * 128.0f);
            P = T / static_cast<float>(N);
        }
        if (N < 1)
            N = 1;
        points = N;
    } else {
        acquisitionKind = 1;
        *blockFlag = 0;
        N = 0x100;
        P = T / static_cast<float>(N);
        const float minimum = (1.0f / U) * 5.0f;
        if (minimum > P) {
            P = minimum;
            N = truncated(T, P);
        }
        if (static_cast<float>(N) / R > 128.0f) {
            N = static_cast<int>(R * 128.0f);
            P = T / static_cast<float>(N);
        }
        points = truncated(R, P);
        if (points < 1) {
            points = 1;
            P = R;
            N = truncated(T, P);
        }
        if (N < 1)
            N = 1;
    }
    pointCount = static_cast<short>(std::min(N, 32767));
    samplePeriod = P;
    pointCountRange.setMaximum(static_cast<float>(N));
    // A time channel places point k where it is taken: k periods after the first.
    for (int i = 0; i < 3; ++i)
        if (ScopeChannel* c = channelAt(i))
            c->followSamplePeriod(P);
    *bufferPoints = points;
    *drpCount = sweepMode == 0 ? N : -1;
    return 1;
}

int CvScope::allocate(MStatus* status)
{
    if (drpHandle || bufferHandle)
        release();
    channelsInUse = static_cast<short>(std::min<long>(definedChannelCount, 3));
    int bufferPoints = 0, blockFlag = 0, drpCount = 0;
    computeSampling(&bufferPoints, &blockFlag, &drpCount);
    clearStatus();
    if (realMode()) {
        for (int j = 0; j < channelsInUse; ++j) {
            ScopeChannel* c = definedChannelAt(j);
            controllerChannels[static_cast<std::size_t>(j)] = c && c->signal ? c->signal->channel : -1;
        }
        BufAllocate(&bufferHandle, static_cast<int16_t>(blockFlag), bufferPoints,
                    static_cast<int16_t>(kBufferEvent + scopeNumber), statusWord());
        for (int j = 0; j < channelsInUse && isStatusOk(); ++j) {
            ScopeChannel* c = definedChannelAt(j);
            if (!c || c->showsTime())
                continue;
            bool earlier = false;
            for (int k = 0; k < j && !earlier; ++k) {
                ScopeChannel* e = definedChannelAt(k);
                earlier = e && !e->showsTime() && controllerChannels[static_cast<std::size_t>(k)] ==
                                                       controllerChannels[static_cast<std::size_t>(j)];
            }
            if (!earlier)
                BufConnect(bufferHandle, controllerChannels[static_cast<std::size_t>(j)],
                           &dataLocations[static_cast<std::size_t>(j)], statusWord());
        }
        if (isStatusOk())
            DrpTimed(&drpHandle, bufferHandle, samplePeriod, drpCount, static_cast<int16_t>(kDoneEvent + scopeNumber),
                     statusWord());
        if (isStatusOk() && owner_ && owner_->dispatch) {
            owner_->dispatch->addEventCallback(kDoneEvent + scopeNumber, EventCB(this, &CvScope::drpDoneCB));
            owner_->dispatch->addEventCallback(kBufferEvent + scopeNumber, EventCB(this, &CvScope::bufferCB));
        }
    }
    if (!isStatusOk())
        return MStatus::refuse(1342, status);
    allocated = 1;
    if (runState == Running)
        return start(status);
    if (status)
        status->clear();
    return 1;
}

bool CvScope::emptyBuffer()
{
    for (int i = 0; i < kMaxFlushes; ++i) {
        if (BufCount(bufferHandle) <= 0)
            return true;
        BufFlush(bufferHandle, statusWord());
        if (!isStatusOk())
            return false;
    }
    return BufCount(bufferHandle) <= 0;
}

int CvScope::release()
{
    channelsInUse = 0;
    clearStatus();
    if (realMode()) {
        if (drpHandle) {
            DrpStop(drpHandle, statusWord());
            if (!isStatusOk())
                return 0;
            DrpClose(drpHandle, statusWord());
            if (!isStatusOk())
                return 0;
            drpHandle = 0;
        }
        if (bufferHandle) {
            emptyBuffer();
            clearStatus();
            BufClose(bufferHandle, statusWord());
            if (!isStatusOk())
                return 0;
            bufferHandle = 0;
        }
        closing = 1;
        if (owner_ && owner_->dispatch) {
            owner_->dispatch->removeEventCallback(kDoneEvent + scopeNumber, EventCB(this, &CvScope::drpDoneCB));
            owner_->dispatch->removeEventCallback(kBufferEvent + scopeNumber, EventCB(this, &CvScope::bufferCB));
            owner_->dispatch->injectEvent(kClosingEvent + scopeNumber);
        }
    }
    allocated = 0;
    dataLocations.fill(nullptr);
    controllerChannels.fill(-1);
    return 1;
}

void CvScope::startRefreshTimer()
{
    refreshTimer.start(static_cast<int>(refreshTime * 1000.0f));
}

int CvScope::start(MStatus* status)
{
    clearStatus();
    clearChannels();
    if (realMode()) {
        if (!allocated) {
            // Allocating a running scope starts it; here the start follows below.
            const long state = runState;
            runState = Stopped;
            const int done = allocate(status);
            runState = state;
            if (!done)
                return 0;
        }
        if (drpHandle)
            DrpStart(drpHandle, statusWord());
        if (acquisitionKind == 0 && isStatusOk() && sweepMode == 1)
            startRefreshTimer();
    }
    if (!isStatusOk())
        return MStatus::refuse(1343, status);
    if (status)
        status->clear();
    return 1;
}

int CvScope::stop(MStatus* status)
{
    clearStatus();
    if (realMode()) {
        if (drpHandle)
            DrpStop(drpHandle, statusWord());
        if (acquisitionKind == 0)
            refreshTimer.stop();
        if (bufferHandle && isStatusOk())
            emptyBuffer();
    }
    if (!isStatusOk())
        return MStatus::refuse(1343, status);
    if (status)
        status->clear();
    return 1;
}

int CvScope::setState(int state, MStatus* status)
{
    const int done = state == Running ? start(status) : stop(status);
    if (done) {
        runState = state == Running ? Running : Stopped;
        fireStateChange(state);
    }
    return done;
}

int CvScope::reconfigure(MStatus* status)
{
    const long remembered = runState;
    setState(Stopped, nullptr);
    release();
    clearChannels();
    if (remembered == Stopped) {
        if (status)
            status->clear();
        return 1;
    }
    if (!allocate(status)) {
        MStatus scratch;
        setState(Stopped, &scratch);
        release();
        return 0;
    }
    return setState(static_cast<int>(remembered), status);
}

int CvScope::clearChannels()
{
    for (int j = 0; j < definedChannelCount; ++j)
        if (ScopeChannel* c = definedChannelAt(j))
            if (c->points)
                c->points->clear();
    return 1;
}

int CvScope::reset()
{
    clearChannels();
    fireDataUpdate(1);
    return 1;
}

void CvScope::deliver(int32_t count)
{
    if (count <= 0 || channelsInUse != definedChannelCount)
        return;
    for (int j = 0; j < channelsInUse; ++j) {
        ScopeChannel* c = definedChannelAt(j);
        if (!c || !c->points)
            continue;
        float* location = dataLocations[static_cast<std::size_t>(j)];
        for (int k = 0; k < j; ++k) {
            ScopeChannel* e = definedChannelAt(k);
            if (e && !e->showsTime() &&
                controllerChannels[static_cast<std::size_t>(k)] == controllerChannels[static_cast<std::size_t>(j)]) {
                location = dataLocations[static_cast<std::size_t>(k)];
                break;
            }
        }
        if (location || c->showsTime())
            c->points->append(location, count);
    }
}

int CvScope::bufferCB(int)
{
    if (closing)
        return 1;
    if (realMode() && bufferHandle) {
        const int32_t count = BufCount(bufferHandle);
        if (count > 0) {
            clearStatus();
            BufGetData(bufferHandle, statusWord());
            if (!isStatusOk())
                return 0;
            deliver(count);
            BufFlush(bufferHandle, statusWord());
            if (!isStatusOk())
                return 0;
        }
    }
    fireDataUpdate(1);
    return 1;
}

int CvScope::drpDoneCB(int)
{
    if (!closing && realMode() && bufferHandle) {
        clearStatus();
        for (int i = 0; i < kMaxFlushes; ++i) {
            const int32_t count = BufCount(bufferHandle);
            if (count <= 0)
                break;
            BufGetData(bufferHandle, statusWord());
            if (!isStatusOk()) {
                MStatus(1342).handleIt(nullptr);
                return 0;
            }
            deliver(count);
            BufFlush(bufferHandle, statusWord());
            if (!isStatusOk()) {
                MStatus(1343).handleIt(nullptr);
                return 0;
            }
        }
        fireDataUpdate(1);
        setState(Stopped, nullptr);
    }
    return 1;
}

int CvScope::timerCB()
{
    clearStatus();
    if (closing) {
        // A buffer given back moments ago still has its events on the way: this
        // refresh reads nothing, but a running scope goes on refreshing.
        if (runState == Running && acquisitionKind == 0 && bufferHandle)
            startRefreshTimer();
        return 1;
    }
    if (acquisitionKind == 0) {
        if (!bufferHandle)
            return 0;
        BufGetData(bufferHandle, statusWord());
        if (!isStatusOk()) {
            // No data will come: the scope stops rather than showing Running.
            MStatus scratch;
            setState(Stopped, &scratch);
            MStatus(1343).handleIt(nullptr);
            return 0;
        }
        deliver(BufCount(bufferHandle));
        fireDataUpdate(1);
        startRefreshTimer();
    }
    return 1;
}

int CvScope::enableChangedCB(ListItem& item, MStatus* status)
{
    enabled = item.getName() == Text::resource(10041) ? 1 : 0;
    updateDefined();
    if (status)
        status->clear();
    return 1;
}

int CvScope::sweepTypeChangedCB(ListItem& item, MStatus* status)
{
    const long old = sweepType;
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
    reconfigure(nullptr);
    return 1;
}

int CvScope::updateRateChangedCB(Parameter&, MStatus*)
{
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
    return KRMValidObject::isEqual(other) && o->scopeNumber == scopeNumber &&
           o->sweepTypeList.isEqual(&sweepTypeList) && o->refreshTime == refreshTime;
}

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
    archiver.putLong(runState);
    archiver.putObject(channelList);
    archiver.putObject(definedChannels);
    archiver.putLong(definedChannelCount);
    for (const OneOfList& choice : colorChoices)
        archiver.putLong(choice.getSelectedIndex());
    archiver.putObject(&name_);
}

void CvScope::getFrom(VArchiver& archiver)
{
    disconnectCallbacks();
    deleteChannelLists();
    const long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    const bool known = systemArchiveVersion >= 2 ? (version == 1 || version == 2) : version == 1;
    if (!known) {
        reportInvalidVersion(archiver, CvScope::classInfo());
        newChannelLists();
        return;
    }
    scopeNumber = static_cast<short>(archiver.getLong());
    enabled = archiver.getLong();
    enableState.setState(enabled ? 1 : 0);
    archiver.getObject(&sweepTypeNames);
    archiver.getObject(&sweepTypeList);
    sweepType = archiver.getLong();
    archiver.getObject(&sweepModeNames);
    archiver.getObject(&sweepModeList);
    sweepMode = archiver.getLong();
    archiver.getObject(&refreshTimeRange);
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
    archiver.getLong();
    runState = Stopped; // a scope read back never runs on its own
    // A list of another class that the record brought along has no owner.
    std::size_t mark = archiver.createdObjects().size();
    VObject* channels = archiver.getObject();
    channelList = cvCast<MutexGenList>(channels) && takeCharge(channels) ? cvCast<MutexGenList>(channels) : nullptr;
    if (!channelList) {
        owned::releaseUnkept(archiver, mark, channels);
        channelList = new MutexGenList();
    }
    mark = archiver.createdObjects().size();
    VObject* defined = archiver.getObject();
    definedChannels = cvCast<ValidGenList>(defined) && takeCharge(defined) ? cvCast<ValidGenList>(defined) : nullptr;
    if (!definedChannels) {
        owned::releaseUnkept(archiver, mark, defined);
        definedChannels = new ValidGenList();
    }
    definedChannelCount = archiver.getLong();
    for (std::size_t c = 0; c < colorChoices.size(); ++c) {
        const long index = archiver.getLong();
        // Colours of the first record version are not used: the defaults stay.
        if (version == 2 && index >= 0 && index < kColors)
            colorChoices[c].setSelectedIndex(static_cast<int>(index));
    }
    buildSweepLists();
    setDefaultName(Text::format(Text::resource(10010), static_cast<long>(scopeNumber)));
    MStatus allocation;
    if (!allocate(&allocation))
        setInError(allocation);
    connectCallbacks();
    readCheckMark(archiver);
}
