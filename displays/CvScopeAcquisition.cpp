// CvScope's acquisition: the sampling worked out from the trace and refresh times,
// the controller's buffer and data reduction allocated, started, stopped and given
// back, and the points delivered into the defined channels on the buffer's events,
// at the end of a sweep and on each refresh.

#include "displays/CvScope.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/ValidGenList.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "displays/CVPoints.h"
#include "displays/ReductionRelease.h"
#include "displays/ScopeChannel.h"
#include "platform/controller/krm.h"
#include "signals/CalculatedInput.h"
#include "signals/Signal.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {
constexpr long kReleaseRefused = 1440; // "Error in releasing the scope's controller resources"
constexpr int kBufferEvent = 274;
constexpr int kDoneEvent = 276;
} // namespace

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

// Also sets acquisitionKind, pointCount, samplePeriod and the range's maximum on the way. With a
// trace of 10, a refresh of 1 and a rate of 1000, the streaming branch starts at 256 points, cuts
// them to 128 for the refresh limit, and gets a period of 0.078125 and a buffer of 12 points.
// Sweep mode 0 gives the reduction the 128 as its count, any other mode -1.
int CvScope::computeSampling(int* bufferPoints, int* blockFlag, int* drpCount)
{
    const float T = traceTime;
    const float R = refreshTime;
    // Without an owner, or with a rate of zero or less, 1000 is used, so the divisions by U below
    // stay defined.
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
        // The period may not fall below two updates. For a trace of 1, a refresh of 2 and a rate
        // of 1000, 1024 points would lie 0.00098 apart, less than 0.002, so the period is raised
        // and the count worked out from it.
        if (P < minimum) {
            P = minimum;
            N = truncated(T, P);
        }
        if (N > 1024) {
            N = 1024;
            P = T / static_cast<float>(N);
        }
        // At most 128 points per unit of refresh time. In the same example the count drops to 256
        // and the period becomes 1/256, so that the points still span the whole trace.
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
        // The streaming buffer holds the points of one refresh period, not of the whole trace,
        // which is built up from several deliveries.
        points = truncated(R, P);
        // When a period is longer than the refresh time, the buffer takes one point and the
        // refresh time becomes the period. A trace of 1000 with a refresh of 1 ends here with 1000
        // points.
        if (points < 1) {
            points = 1;
            P = R;
            N = truncated(T, P);
        }
        if (N < 1)
            N = 1;
    }
    // pointCount is a short, so it stops at 32767; the range's maximum and the reduction's count
    // take N uncapped.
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

// The buffer must exist before channels are connected to it, and the reduction that fills it is
// made last. A refusal skips the remaining steps and leaves the handles obtained so far in place;
// reconfigure then calls release, and a later allocate does so itself.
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
            // Channels that share a controller channel are connected once. With controller
            // channels 5, 5 and 7, positions 0 and 2 are connected; position 1 keeps a null
            // location, and deliver gives it the points of position 0.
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
    // Set before start, which with the real controller would otherwise call allocate again.
    allocated = 1;
    if (runState == Running)
        return start(status);
    if (status)
        status->clear();
    return 1;
}

bool CvScope::emptyBuffer()
{
    // The count is read afresh before each flush. The bound ends the loop even when the count
    // never reaches zero, for instance while points keep arriving.
    for (int i = 0; i < kMaxFlushes; ++i) {
        if (BufCount(bufferHandle) <= 0)
            return true;
        BufFlush(bufferHandle, statusWord());
        if (!isStatusOk())
            return false;
    }
    return BufCount(bufferHandle) <= 0;
}

// The reduction is closed before the buffer it fills. Both handles are zeroed even when the
// controller refuses, so a second call closes nothing twice.
int CvScope::release()
{
    channelsInUse = 0;
    clearStatus();
    int16_t refused = 0;
    if (realMode()) {
        // Whatever the controller refuses, the rest is closed; a reduction or buffer it
        // keeps is told, never left behind unsaid.
        if (drpHandle) {
            refused = ReductionRelease::closeReduction(drpHandle);
            drpHandle = 0;
        }
        if (bufferHandle) {
            emptyBuffer();
            clearStatus();
            const int16_t buffer = ReductionRelease::closeBuffer(bufferHandle);
            refused = refused ? refused : buffer;
            bufferHandle = 0;
        }
        // Events of the old buffer may still be on their way after the callbacks are removed;
        // while closing is set, bufferCB, drpDoneCB and timerCB deliver nothing.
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
    if (refused) {
        setStatus(refused);
        return ControllerRefusal::refuse(kReleaseRefused, refused, nullptr);
    }
    return 1;
}

void CvScope::startRefreshTimer()
{
    refreshTimer.start(static_cast<int>(refreshTime * 1000.0f));
}

// Empties the channels so that the new trace begins with no old points. Without the real
// controller that is all it does.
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
        // Only the block kind in sweep mode 1 is read on the timer, and timerCB starts each
        // further round itself. A counted sweep is read in drpDoneCB, and streaming points come
        // through bufferCB.
        if (acquisitionKind == 0 && isStatusOk() && sweepMode == 1)
            startRefreshTimer();
    }
    if (!isStatusOk())
        return ControllerRefusal::refuse(1343, *this, status);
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
        // Only after a successful stop, since a reduction still running could go on filling the
        // buffer.
        if (bufferHandle && isStatusOk())
            emptyBuffer();
    }
    if (!isStatusOk())
        return ControllerRefusal::refuse(1343, *this, status);
    if (status)
        status->clear();
    return 1;
}

// runState changes and the listeners are told only after the start or stop has succeeded; a
// refusal leaves the state as it was.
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
    // The release closes the reduction, stopped or not: a refused stop on the way is
    // no refusal of the change, and a close the controller refuses is told there.
    MStatus stopping;
    setState(Stopped, &stopping);
    release();
    clearChannels();
    if (remembered == Stopped) {
        if (status)
            status->clear();
        return 1;
    }
    // The refusal is reported through status, so the stop that follows gets a scratch one. The
    // release gives back what a half-finished allocation obtained.
    if (!allocate(status)) {
        MStatus scratch;
        setState(Stopped, &scratch);
        release();
        return 0;
    }
    // After a successful stop above, allocate found runState Stopped and started nothing; this
    // starts the reduction and tells the listeners.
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
    // Locations are kept by position in the list of defined channels, so points are dropped when
    // the number of defined channels differs from the number allocated for.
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
        // A calculation without a value leaves a gap in its trace, not its last number.
        const auto* calculation = dynamic_cast<const CalculatedInput*>(c->signal.get());
        if (calculation && !calculation->hasValue()) {
            const std::vector<float> gap(static_cast<std::size_t>(count), std::numeric_limits<float>::quiet_NaN());
            c->points->append(gap.data(), count);
        } else if (location || c->showsTime()) {
            c->points->append(location, count);
        }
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
            // Delivered before the flush, which gives up the points just read.
            deliver(count);
            BufFlush(bufferHandle, statusWord());
            if (!isStatusOk())
                return 0;
        }
    }
    fireDataUpdate(1);
    return 1;
}

// At the end of a counted sweep the rest of the buffer is delivered, block by block, before the
// scope is set to Stopped, because stop empties the buffer and would lose those points.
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
        // No flush follows, unlike in bufferCB. The timer is started again only after a successful
        // read, so an error ends the refreshing.
        deliver(BufCount(bufferHandle));
        fireDataUpdate(1);
        startRefreshTimer();
    }
    return 1;
}
