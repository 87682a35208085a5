/*
 * Ties controller event sources to ids and fires the callbacks kept for an id when it comes in.
 * Connecting and disconnecting walk the same sources in bindEvents, once with the real ids and
 * once with 0, so a source added there is handled both ways. Binding and listening are separate:
 * connectEvents alone delivers nothing until startEventThread has the reader post to the window.
 * The System remembered by connectEvents is also the one told of a lost link and asked at
 * destruction whether the controller was handed over.
 */
#include "core/system/SystemDispatch.h"

#include "core/objects/MutexGenList.h"
#include "core/objects/ControllerRefusal.h"
#include "core/system/ControllerEventReader.h"
#include "core/system/SlotObject.h"
#include "core/system/System.h"
#include "core/system/SystemDispatchWindow.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"


CV_REGISTER(SystemDispatch, KRMObject)

namespace {
// "Error in ending the controller event thread"
constexpr long kEndRefused = 1441;
// The message-log type of the program's own lines.
constexpr int16_t kWaitFailureLogLevel = 73;
} // namespace

SystemDispatch::SystemDispatch() : lists_(std::make_unique<std::array<CallbackList<int>, kEventCount>>())
{
    init();
}

void SystemDispatch::init()
{
    listening_ = false;
    postEnabled_ = 1;
    window_ = std::make_unique<SystemDispatchWindow>(this);
    eventsConnected_ = 0;
    overrunConnected_ = 0;
}

SystemDispatch::~SystemDispatch()
{
    // Listening ends before the window goes, because the reader was given a bare pointer to that
    // window and must not post to it afterwards.
    setDeletingFlag();
    stopEventThread();
    window_.reset();
    // Generators still bound belong to the controller of a successor when this
    // configuration has handed it over.
    if (system_ && (system_->controllerHandedOver || system_->controllerLost || system_->objMgrLost))
        for (SgcHandle& handle : channelGenerators_)
            handle.release();
}

Callback* SystemDispatch::addEventCallback(int eventId, const Callback& cb)
{
    if (!isValidEventId(eventId))
        return nullptr;
    // The pointer leads to the entry inside the list, not to the caller's callback.
    return (*lists_)[static_cast<std::size_t>(eventId)].add(cb);
}

void SystemDispatch::removeAllEventCallbacks()
{
    if (lists_)
        for (CallbackList<int>& list : *lists_)
            list.removeAll();
}

void SystemDispatch::removeEventCallback(int eventId, const Callback& cb)
{
    if (isValidEventId(eventId))
        (*lists_)[static_cast<std::size_t>(eventId)].disconnect(cb);
}

void SystemDispatch::dispatchEvent(int eventId)
{
    if (isValidEventId(eventId))
        (*lists_)[static_cast<std::size_t>(eventId)].fire(eventId);
}

int SystemDispatch::getEventCallbackCount(int eventId) const
{
    return isValidEventId(eventId) ? (*lists_)[static_cast<std::size_t>(eventId)].getCount() : 0;
}

int SystemDispatch::startEventThread()
{
    if (listening_)
        return 1;
    // The flag follows the reader's answer, so after a failed start the call can simply be
    // repeated.
    listening_ = ControllerEventReader::instance().listen(window_.get(), postEnabled_);
    return listening_ ? 1 : 0;
}

int SystemDispatch::stopEventThread(MStatus* status)
{
    if (status)
        status->clear();
    if (!listening_)
        return 1;
    // The flag drops before the reader answers. Even after a refusal this dispatcher counts as
    // stopped: another stop gives 1 and a start listens anew.
    listening_ = false;
    const int16_t refused = ControllerEventReader::instance().stopListening(window_.get());
    if (refused)
        return ControllerRefusal::refuse(kEndRefused, refused, status);
    return 1;
}

int SystemDispatch::setPostEnabled(int on)
{
    postEnabled_ = on;
    return 1;
}

int SystemDispatch::injectEvent(int eventId)
{
    // Id 405 passes this check too, and reading it is what ends the event thread, so callers
    // wanting an ordinary event must stay at 404 or below.
    if (!isValidEventId(eventId))
        return 0;
    int16_t status = 0;
    MciInsMessage(static_cast<int16_t>(eventId), &status);
    return status == 0 ? 1 : 0;
}

void SystemDispatch::reportWaitFailure(int16_t status)
{
    // A lost link is never written to the log here. Before connectEvents has named a System it is
    // dropped without a report.
    if (System::isLinkLostStatus(status)) {
        if (system_)
            system_->reportLinkStatus(status);
        return;
    }
    MlWriteMessageW(u"CV", kWaitFailureLogLevel, u"Waiting for controller events failed - Error# %d; retrying",
                    static_cast<int>(status));
}

SystemDispatch::Layout SystemDispatch::layoutOf(const System& system)
{
    Layout layout;
    layout.channels = system.numControlChannels;
    // Both kinds of input draw on the same id blocks, so they count as one: 30 + 8 = 38 just fits.
    layout.inputs = long(system.numHardwareInputs) + long(system.numCalculatedInputs);
    layout.constants = system.numCalculatedConstants;
    layout.panes = system.numPanes;
    layout.scopes = system.numScopes;
    layout.modesPerChannel = system.numModesPerChannel;
    return layout;
}

int SystemDispatch::checkLayout(const Layout& layout, MStatus* status)
{
    struct Limit
    {
        long count;
        long limit;
        const char* what;
    };
    const Limit limits[] = {
        {layout.channels, kMaxChannels, "control channels"},
        {layout.inputs, kMaxInputs, "input signals"},
        {layout.constants, kMaxConstants, "calculation constants"},
        {layout.panes, kMaxPanes, "panes"},
        {layout.scopes, kMaxScopes, "scopes"},
    };
    // Negative counts are refused like too large ones. The first count that does not fit ends the
    // check, so the refusal names just one.
    for (const Limit& l : limits) {
        if (l.count > l.limit || l.count < 0) {
            MStatus refusal(1);
            refusal << "The configuration has " << l.count << " " << l.what << "; the controller's events serve at most "
                    << l.limit << ".";
            MStatus::handleIt(refusal, status);
            return 0;
        }
    }
    // This is the last gain id needed. Four channels with 15 modes end at 284 + 60 - 1 = 343; 30
    // modes end at 403 and fit, 31 end at 407 and are refused. No modes give 283, which passes.
    const long gainEnd = kFirstGainId + layout.modesPerChannel * layout.channels - 1;
    // A negative mode count would make the end look small, so it needs its own test.
    if (layout.modesPerChannel < 0 || gainEnd > kLastPostedId) {
        MStatus refusal(1);
        refusal << "The configuration has " << layout.modesPerChannel
                << " control modes per channel; the controller's events serve the gains of at most "
                << long(kLastPostedId - kFirstGainId + 1) << " modes in all.";
        MStatus::handleIt(refusal, status);
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}

void SystemDispatch::bindEvents(System* system, bool connect)
{
    // Id 0 unbinds a source, which lets one walk serve both directions.
    auto id = [connect](int eventId) { return static_cast<int16_t>(connect ? eventId : 0); };
    int16_t* st = statusWord();
    const int mode = programRunMode;
    // The two test application events are bound in the modes above TotalSim; everything further
    // down needs the real controller.
    if (mode > TotalSim) {
        CdEventConnect(1, id(19), st);
        CdEventConnect(2, id(20), st);
    }
    if (mode != RealController || !system)
        return;

    // Each pair is a source number and its event id. The sources follow no formula, hence the
    // table.
    static constexpr int16_t interlockSources[][2] = {{17, 1}, {21, 2}, {23, 3}, {19, 4}, {25, 5}, {26, 6}};
    for (const auto& s : interlockSources)
        HioConnectEvent(s[0], id(s[1]), st);
    AioEventConnect(0, 3, id(7), st);
    PodConnectKeyEvent(14, id(10), st);
    PodConnectKeyEvent(15, id(11), st);
    PodConnectKeyEvent(16, id(12), st);
    PodEvents(1, st);
    static constexpr int16_t stateSources[][2] = {{0, 13}, {1, 14}, {2, 15}, {32, 16}, {33, 17}};
    for (const auto& s : stateSources)
        HioConnectEvent(s[0], id(s[1]), st);
    PodConnectKeyEvent(25, id(18), st);
    HioConnectEvent(36, id(21), st);
    HioConnectEvent(35, id(22), st);

    // Counts beyond the layout would bind ids of other sources: only the sources the
    // layout holds are bound.
    const int constants = std::min<int>(system->numCalculatedConstants, kMaxConstants);
    for (int i = 0; i < constants; ++i)
        AioEventConnect(static_cast<int16_t>(i + 1), 5, id(227 + i), st);
    const int inputs = std::min<int>(system->numHardwareInputs + system->numCalculatedInputs, kMaxInputs);
    for (int i = 0; i < inputs; ++i) {
        const int16_t n = static_cast<int16_t>(i + 1);
        // The A/D limits are bound by channel number, the range and zero events by the input
        // number itself, so the two must not be swapped. Input 1 gets ids 75, 113, 151 and 189;
        // input 38 ends the blocks at 112, 150, 188 and 226.
        const int16_t channel = MciGetChanNum(0, n);
        AioEventConnect(channel, 0, id(75 + i), st);
        AioEventConnect(channel, 1, id(113 + i), st);
        CdInputEventConnect(n, 0, id(151 + i), st);
        CdInputEventConnect(n, 1, id(189 + i), st);
    }
    const int channels = std::min<int>(system->numControlChannels, kMaxChannels);
    const int modes = std::max<int>(system->numModesPerChannel, 0);
    for (int p = 0; p < channels; ++p) {
        // Gain ids lie channel after channel: with 15 modes the second channel has base 15 and the
        // ids 299 to 313.
        const int base = modes * p;
        // Three sources per channel, starting at 3: the second channel uses 6, 7 and 8 for ids 24,
        // 28 and 32.
        HioConnectEvent(static_cast<int16_t>(3 * p + 3), id(23 + p), st);
        HioConnectEvent(static_cast<int16_t>(3 * p + 4), id(27 + p), st);
        HioConnectEvent(static_cast<int16_t>(3 * p + 5), id(31 + p), st);
        PodConnectKeyEvent(static_cast<int16_t>(2 * p + 6), id(35 + p), st);
        PodConnectKeyEvent(static_cast<int16_t>(2 * p + 7), id(39 + p), st);
        // The lower key number takes the higher id block here: for the first channel key 17 gives
        // 47 and key 18 gives 43.
        PodConnectKeyEvent(static_cast<int16_t>(2 * p + 17), id(47 + p), st);
        PodConnectKeyEvent(static_cast<int16_t>(2 * p + 18), id(43 + p), st);
        // The channel's events are bound through its segment generator and unbound
        // through the same one; a generator that could not be made is asked for again.
        if (channelGenerators_.size() <= static_cast<std::size_t>(p))
            channelGenerators_.resize(static_cast<std::size_t>(p) + 1);
        // The reference is taken after the resize, which may move the handles.
        SgcHandle& handle = channelGenerators_[static_cast<std::size_t>(p)];
        if (connect || !handle)
            SgcAllocate(handle.receive(), static_cast<int16_t>(p + 1), 1, st);
        SgcFeedbackIntlkEvents(handle, id(51 + p), id(55 + p), st);
        SgcSetErrLimitEvents(handle, id(59 + p), id(63 + p), st);
        DrpConnectUnderPeakEvents(static_cast<int16_t>(p + 1), id(67 + p), id(71 + p), st);
        // The second condition keeps gain ids from running past 404 into the id that ends the
        // thread, should the counts exceed the layout.
        for (int j = 0; j < modes && kFirstGainId + base + j <= kLastPostedId; ++j)
            SgcGainConnectEvents(handle, static_cast<int16_t>(j + 1), id(kFirstGainId + base + j), st);
    }
    // Bound, the generators stay open: the controller ties a channel's event bindings
    // to them. Unbound, they are given back.
    if (!connect)
        channelGenerators_.clear();
    if (MutexGenList* panes = system->paneList) {
        // The position in this table, not the code, decides the id. The first pane gets 259 for
        // code 1, 261 for code 0 and so on to 273 for code 9; the second takes the even ids 260 to
        // 274 between them.
        static constexpr int16_t codes[8] = {1, 0, 3, 2, 5, 4, 8, 9};
        const int count = std::min(panes->getCount(), kMaxPanes);
        for (int p = 0; p < count; ++p) {
            const auto* pane = dynamic_cast<const SlotObject*>(panes->getItemAt(p));
            const int16_t c = pane ? pane->getControllerPaneId() : 0;
            for (int k = 0; k < 8; ++k)
                PaneConnectEvent(c, codes[k], id(259 + p + 2 * k), st);
        }
    }
}

int SystemDispatch::connectEvents(System* system)
{
    eventsConnected_ = 1;
    clearStatus();
    // The pointer stays set after disconnectEvents, and the destructor reads through it, so the
    // System must still exist when the dispatcher is destroyed.
    system_ = system;
    bindEvents(system, true);
    return 1;
}

int SystemDispatch::disconnectEvents(System* system)
{
    // Without an earlier connect nothing is sent to the controller, so calling this twice does no
    // harm.
    if (!eventsConnected_)
        return 1;
    clearStatus();
    bindEvents(system, false);
    eventsConnected_ = 0;
    return 1;
}

int SystemDispatch::connectOverrunEvent()
{
    // The flag is set in every run mode, though only the real controller gets the binding. This
    // event has its own pair of calls and is not part of bindEvents.
    overrunConnected_ = 1;
    clearStatus();
    if (programRunMode == RealController)
        AioEventConnect(0, 4, 8, statusWord());
    return 1;
}

int SystemDispatch::disconnectOverrunEvent()
{
    if (!overrunConnected_)
        return 1;
    clearStatus();
    if (programRunMode == RealController)
        AioEventConnect(0, 4, 0, statusWord());
    overrunConnected_ = 0;
    return 1;
}

int SystemDispatch::isEqual(const VObject* other) const
{
    const SystemDispatch* o = cvCast<SystemDispatch>(other);
    return o && (o == this || KRMObject::isEqual(other));
}

void SystemDispatch::putTo(VArchiver& archiver)
{
    KRMObject::putTo(archiver);
    // Only the base part and version 1 are stored. Callbacks, bindings and the listening state are
    // not, so a dispatcher read back has to be connected and started again.
    archiver.putLong(1);
}

void SystemDispatch::getFrom(VArchiver& archiver)
{
    // The base part is read first, in the order putTo wrote it; otherwise the version would be
    // taken from the wrong place.
    KRMObject::getFrom(archiver);
    if (archiver.getLong() != 1)
        reportInvalidVersion(archiver, SystemDispatch::classInfo());
}
