// The System's states as the controller reports them: the state callbacks, the run,
// hydraulic power, hydraulics, pod control and test application events, interlocks
// and resets, a lost link, window updates, and the connection of these events.

#include "core/system/System.h"

#include "platform/winkit/VArchiver.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "core/system/ResettableObject.h"
#include "core/system/SystemDispatch.h"
#include "core/system/SystemParts.h"
#include "platform/controller/krm.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr long kDetectorResetRefused = 1425;  // "Error in resetting the detectors"
constexpr long kInterlockResetRefused = 1431; // "Error in resetting the interlocks"
constexpr int kRunStateTexts[3] = {2010, 2011, 2012};
constexpr int kHpsStateTexts[3] = {2015, 2016, 2017};
} // namespace

// ---- System states ----

#define CV_STATE_LIST_OPS(Name, list)                                                                        \
    int System::con##Name##CB(const Callback& cb)                                                            \
    {                                                                                                        \
        list.add(cb);                                                                                        \
        return 1;                                                                                            \
    }                                                                                                        \
    int System::discon##Name##CB(const Callback& cb)                                                         \
    {                                                                                                        \
        list.disconnect(cb);                                                                                 \
        return 1;                                                                                            \
    }
CV_STATE_LIST_OPS(RunState, runStateCallbacks)
CV_STATE_LIST_OPS(HpsState, hpsStateCallbacks)
CV_STATE_LIST_OPS(HydraulicsOn, hydraulicsOnCallbacks)
CV_STATE_LIST_OPS(PodControl, podControlCallbacks)
CV_STATE_LIST_OPS(TestsRunning, testsRunningCallbacks)
CV_STATE_LIST_OPS(ControllerLost, controllerLostCallbacks)
CV_STATE_LIST_OPS(ObjMgrLost, objMgrLostCallbacks)
CV_STATE_LIST_OPS(SlotObject, slotObjectCallbacks)
#undef CV_STATE_LIST_OPS

void System::followSlotObject(KRMSysObject* old, KRMSysObject* now)
{
    if (!old || old == now)
        return;
    for (ObjectRef<KRMValidObject>* fixed : {&fixedAction1, &fixedAction2, &fixedAction3})
        if (*fixed == old)
            *fixed = dynamic_cast<KRMValidObject*>(now);
    slotObjectCallbacks.fire(old, now);
}

void System::notifyRunState(long state)
{
    runStateCallbacks.fire(state);
}

void System::notifyHpsState(long state)
{
    hpsStateCallbacks.fire(state);
}

void System::notifyHydraulicsOn(long on)
{
    hydraulicsOnCallbacks.fire(on);
}

void System::notifyPodControl(long active)
{
    podControlCallbacks.fire(active);
}

void System::notifyTestsRunning(long running)
{
    testsRunningCallbacks.fire(running);
}

namespace {
void buildChoices(OneOfList& choices, const int (&texts)[3])
{
    auto* list = new GenList();
    for (int id : texts)
        list->addItem(Text::resource(id), nullptr);
    GenList* old = choices.getList();
    choices.setList(list, 0);
    delete old;
}

void freeChoices(OneOfList& choices)
{
    GenList* list = choices.getList();
    choices.releaseList();
    delete list;
}
} // namespace

void System::buildRunStateChoices()
{
    buildChoices(runStateChoices, kRunStateTexts);
}

void System::buildHpsStateChoices()
{
    buildChoices(hpsStateChoices, kHpsStateTexts);
}

void System::showRunState()
{
    // On the controller nothing moves with the hydraulics off, whatever is counted as
    // running (the auto tuning's dialog open over a latched emergency stop): the state
    // the keys set is shown then.
    const bool driven = testsRunning && (programRunMode != RealController || hydraulicsOn);
    MStatus ignored;
    runStateChoices.setSelectedIndex(driven ? static_cast<int>(RunRun) : static_cast<int>(runState),
                                     &ignored);
}

void System::freeRunStateChoices()
{
    freeChoices(runStateChoices);
}

void System::freeHpsStateChoices()
{
    freeChoices(hpsStateChoices);
}

int System::onRunStateEvent(int eventId)
{
    if (eventId >= 10 && eventId <= 12) {
        runState = eventId - 10;
        showRunState();
    }
    notifyRunState(runState);
    updateRefreshPeriod();
    return 1;
}

int System::onHpsStateEvent(int eventId)
{
    if (eventId >= 13 && eventId <= 15) {
        hpsStateChoices.setSelectedIndex(eventId - 13);
        hpsState = eventId - 13;
    }
    notifyHpsState(hpsState);
    return 1;
}

int System::onHydraulicsEvent(int eventId)
{
    if (eventId == 21)
        hydraulicsOn = 0;
    else if (eventId == 22)
        hydraulicsOn = 1;
    showRunState();
    updateRateLock();
    notifyHydraulicsOn(hydraulicsOn);
    return 1;
}

int System::onPodControlEvent(int eventId)
{
    if (eventId >= 47 && eventId <= 50) {
        ++podControlCount;
        if (!podControlActive) {
            podControlActive = 1;
            notifyPodControl(1);
            updateRefreshPeriod();
        }
    } else if (eventId >= 43 && eventId <= 46) {
        // More "off" than "on" events (a channel switched off that this program never
        // saw switched on) must not leave the count below zero, or the next "on"
        // would not show pod control.
        if (podControlCount > 0)
            --podControlCount;
        if (podControlCount <= 0) {
            podControlActive = 0;
            notifyPodControl(0);
            updateRefreshPeriod();
        }
    }
    return 1;
}

int System::onTestApplicationEvent(int eventId)
{
    if (eventId == 19) {
        ++runningTestCount;
        if (!testsRunning) {
            testsRunning = 1;
            notifyTestsRunning(1);
        }
    } else if (eventId == 20) {
        if (runningTestCount > 0)
            --runningTestCount; // never below zero, as for pod control
        if (runningTestCount <= 0) {
            testsRunning = 0;
            notifyTestsRunning(0);
        }
    }
    showRunState();
    updateRateLock();
    return 1;
}

void System::addFaultText(int stringId)
{
    // An interlock that latches again (a reset the station does not take) is the
    // same fault: listed once until the interlock reset clears it.
    const Text text = Text::resource(stringId);
    for (int i = 0; i < faultList.getCount(); ++i)
        if (faultList.getItemNameAt(i) == text)
            return;
    faultList.addItem(text, nullptr);
}

namespace {
// The fault text of each interlock event (1-8; none where 0).
constexpr int kInterlockTexts[9] = {0, 2060, 2061, 2062, 2063, 0, 0, 2065, 2066};
// The interlocks the controller latches and is asked about by the number of their
// event: the emergency stop and the controller interlock (a detector's action).
constexpr int16_t kHeldInterlocks[] = {1, 3};
} // namespace

int System::onInterlockEvent(int eventId)
{
    if (eventId >= 1 && eventId <= 8 && kInterlockTexts[eventId])
        addFaultText(kInterlockTexts[eventId]);
    return 1;
}

void System::showHeldInterlocks()
{
    if (programRunMode != RealController)
        return;
    for (const int16_t interlock : kHeldInterlocks) {
        int16_t held = 0;
        clearStatus();
        HioInterlockState(interlock, &held, statusWord());
        if (getStatus() != 0)
            continue;
        if (held) {
            addFaultText(kInterlockTexts[interlock]);
            continue;
        }
        const Text text = Text::resource(kInterlockTexts[interlock]);
        for (int i = faultList.getCount() - 1; i >= 0; --i)
            if (faultList.getItemNameAt(i) == text)
                faultList.removeItemAt(i);
    }
    clearStatus();
}

void System::takeOverStation(const System* previous, const Text& origin)
{
    if (previous) {
        adoptTrips(previous->latchedTrips(), origin);
    } else if (programRunMode == RealController) {
        // The program's start: no configuration before tells of the trips the
        // controller holds. The detectors ask for their own; an A/D channel no
        // detector here watches is named by its input slot, as from the controller.
        std::vector<int> watched;
        for (int i = 0; limitDetectorList && i < limitDetectorList->getCount(); ++i)
            if (auto* detector = dynamic_cast<ResettableObject*>(limitDetectorList->getItemAt(i))) {
                detector->askHeldTrips();
                watched.push_back(detector->limitChannel());
            }
        std::vector<LatchedTrip> unwatched;
        for (int i = 0; inputHardwareList && i < inputHardwareList->getCount(); ++i) {
            const int16_t channel = MciGetChanNum(0, static_cast<int16_t>(i + 1));
            if (std::find(watched.begin(), watched.end(), channel) != watched.end())
                continue;
            int16_t tripped[2] = {0, 0};
            clearStatus();
            AioGetADLimitState(channel, &tripped[0], &tripped[1], statusWord());
            for (int side = 0; getStatus() == 0 && side < 2; ++side)
                if (tripped[side])
                    unwatched.push_back({Text::format(Text::resource(side ? 6031 : 6030),
                                                      inputHardwareList->getItemNameAt(i)),
                                         "A/D limits", [] {
                                             // One reset arms every A/D limit again.
                                             int16_t status = 0;
                                             AioResetADLimits(&status);
                                             return status;
                                         }});
        }
        clearStatus();
        adoptTrips(unwatched, Text(u"the controller"));
    }
    showHeldInterlocks();
}

int System::onResetEvent(int eventId)
{
    if (eventId == 16) {
        if (programRunMode == RealController) {
            // A reset the controller refuses leaves the interlock, or the channel's
            // fired action, as it holds them: the operator is told.
            clearStatus();
            IlkResetSoftFail(statusWord());
            int16_t refused = getStatus();
            if (getStatus() == 0 && paneValidList && paneValidList->getCount() > 0)
                PaneWriteMessageW(1, u"", statusWord());
            if (channelValidList) {
                channelValidList->setListLocked(1);
                for (int i = 0; i < channelValidList->getCount(); ++i)
                    if (auto* channel = dynamic_cast<ResettableObject*>(channelValidList->getItemAt(i)))
                        if (!channel->resetAction() && !refused)
                            if (auto* object = dynamic_cast<KRMObject*>(channel))
                                refused = object->getStatus();
                channelValidList->setListLocked(0);
            }
            if (refused) {
                // The interlock, or a channel's fired action, holds: so do the faults
                // that tell why. An interlock the station has clear all the same (the
                // emergency stop released at the panel) leaves the list.
                showHeldInterlocks();
                ControllerRefusal::refuse(kInterlockResetRefused, refused, nullptr);
                return 1;
            }
        }
        // The texts of detectors still tripped stay: a tripped detector no longer
        // watches until it is reset, and its text is the only sign of that.
        std::vector<Text> tripped;
        for (const LatchedTrip& trip : latchedTrips())
            tripped.push_back(trip.shown());
        for (int i = faultList.getCount() - 1; i >= 0; --i)
            if (std::find(tripped.begin(), tripped.end(), faultList.getItemNameAt(i)) == tripped.end())
                faultList.removeItemAt(i);
    } else if (eventId == 17) {
        clearStatus();
        // A reset the controller refuses leaves its detectors tripped: the operator is told.
        int16_t refused = 0;
        // True when the detector's reset went through.
        auto reset = [&refused](VObject* item) {
            auto* detector = dynamic_cast<ResettableObject*>(item);
            if (!detector)
                return false;
            if (detector->resetDetector() == 1)
                return true;
            if (!refused)
                if (auto* object = dynamic_cast<KRMObject*>(item))
                    refused = object->getStatus();
            return false;
        };
        if (limitDetectorList) {
            limitDetectorList->setListLocked(1);
            // One reset clears every A/D limit: the first detector only; when it goes
            // through, no limit detector is tripped any more.
            if (limitDetectorList->getCount() > 0)
                if (reset(limitDetectorList->getItemAt(0)))
                    for (int i = 0; i < limitDetectorList->getCount(); ++i)
                        if (auto* tripped = dynamic_cast<ResettableObject*>(limitDetectorList->getItemAt(i)))
                            tripped->tripsReset();
            limitDetectorList->setListLocked(0);
        }
        if (channelDetectorList) {
            channelDetectorList->setListLocked(1);
            for (int i = 0; i < channelDetectorList->getCount(); ++i)
                if (reset(channelDetectorList->getItemAt(i)))
                    if (auto* tripped = dynamic_cast<ResettableObject*>(channelDetectorList->getItemAt(i)))
                        tripped->tripsReset();
            channelDetectorList->setListLocked(0);
        }
        if (const int16_t adopted = resetAdoptedTrips(); adopted && !refused)
            refused = adopted;
        if (refused)
            ControllerRefusal::refuse(kDetectorResetRefused, refused, nullptr);
    }
    return 1;
}

std::vector<LatchedTrip> System::latchedTrips() const
{
    std::vector<LatchedTrip> trips = adoptedTrips_;
    for (OrdSysGenList* list : {limitDetectorList, channelDetectorList})
        for (int i = 0; list && i < list->getCount(); ++i)
            if (auto* detector = dynamic_cast<ResettableObject*>(list->getItemAt(i)))
                for (LatchedTrip& trip : detector->latchedTrips())
                    trips.push_back(std::move(trip));
    return trips;
}

void System::adoptTrips(const std::vector<LatchedTrip>& trips, const Text& origin)
{
    // Nothing tripped (the usual open): no texts to work out.
    if (trips.empty())
        return;
    // The trip texts this configuration's own detectors give: a trip one of them
    // would name keeps its plain text; any other is named with where it came from.
    std::vector<Text> own;
    auto namesOf = [&own](GenList* list, std::initializer_list<int> textIds) {
        for (int i = 0; list && i < list->getCount(); ++i)
            if (auto* source = dynamic_cast<KRMSysObject*>(list->getItemAt(i)))
                for (int id : textIds)
                    own.push_back(Text::format(Text::resource(id), source->getName()));
    };
    namesOf(inputValidList, {6030, 6031});
    namesOf(channelValidList, {6032, 6033, 6034, 6035});
    for (LatchedTrip trip : trips) {
        if (std::find(own.begin(), own.end(), trip.text) != own.end())
            trip.origin = Text();
        else if (trip.origin.str().empty())
            trip.origin = origin.str().empty() ? Text(u"the configuration before") : origin;
        const Text text = trip.shown();
        adoptedTrips_.push_back(std::move(trip));
        bool shown = false;
        for (int i = 0; i < faultList.getCount() && !shown; ++i)
            shown = faultList.getItemNameAt(i) == text;
        if (!shown)
            faultList.addItem(text, nullptr);
    }
}

int16_t System::resetAdoptedTrips()
{
    // Each reset once, however many trips it arms; a refused one keeps its trips.
    int16_t refused = 0;
    std::map<std::string, int16_t> results;
    std::vector<LatchedTrip> kept;
    std::vector<Text> cleared;
    for (LatchedTrip& trip : adoptedTrips_) {
        auto result = results.find(trip.resetKey);
        if (result == results.end())
            result = results.emplace(trip.resetKey, trip.reset ? trip.reset() : int16_t(0)).first;
        if (result->second == 0) {
            cleared.push_back(trip.shown());
        } else {
            if (!refused)
                refused = result->second;
            kept.push_back(std::move(trip));
        }
    }
    adoptedTrips_ = std::move(kept);
    // A text leaves the fault list unless a trip still tripped shows it too.
    std::vector<Text> still;
    for (const LatchedTrip& trip : latchedTrips())
        still.push_back(trip.shown());
    for (const Text& text : cleared)
        if (std::find(still.begin(), still.end(), text) == still.end())
            for (int i = faultList.getCount() - 1; i >= 0; --i)
                if (faultList.getItemNameAt(i) == text)
                    faultList.removeItemAt(i);
    return refused;
}

int System::showNothingRunning()
{
    const auto show = SystemParts::get().showNotRunning;
    int shown = 0;
    for (int i = 0; show && channelHardwareList && i < channelHardwareList->getCount(); ++i)
        if (auto* holder = dynamic_cast<KRMSysObject*>(channelHardwareList->getItemAt(i)); holder && show(holder))
            ++shown;
    return shown;
}

void System::setControllerLost(long lost)
{
    if (controllerLost)
        return;
    if (lost) {
        controllerLost = 1;
        enableWindowUpdates(0);
        // The lists hear only of a link that becomes lost.
        controllerLostCallbacks.fire(lost);
    }
}

void System::setObjMgrLost(long lost)
{
    if (objMgrLost)
        return;
    if (lost) {
        objMgrLost = 1;
        enableWindowUpdates(0);
        objMgrLostCallbacks.fire(lost);
    }
}

bool System::isLinkLostStatus(int16_t status)
{
    return status == KRM_BOX_LOST || status == KRM_OBJMGR_LOST || status == KRM_OBJMGR_LOST_2 ||
           status == KRM_OBJMGR_LOST_3;
}

int System::reportLinkStatus(int16_t status)
{
    if (!isLinkLostStatus(status))
        return 0;
    if (status == KRM_BOX_LOST)
        setControllerLost(1);
    else
        setObjMgrLost(1);
    return 1;
}

void System::enableWindowUpdates(long on)
{
    windowUpdatesEnabled = on;
    for (ValidTimerGenList* list : std::initializer_list<ValidTimerGenList*>{inputValidList, paneValidList,
                                                                              channelValidList, meterValidList})
        if (list)
            list->setTimerEnabled(on);
}

void System::updateRefreshPeriod()
{
    const long period = runState == RunStop && podControlActive == 1 ? kPodStopRefreshPeriod : kRefreshPeriod;
    if (inputValidList)
        inputValidList->setTimerPeriod(period);
    if (paneValidList)
        paneValidList->setTimerPeriod(period);
}

void System::forEachHandler(const std::function<void(int, const EventCB&)>& visit)
{
    for (int id : {10, 11, 12})
        visit(id, EventCB(this, &System::onRunStateEvent));
    for (int id : {19, 20})
        visit(id, EventCB(this, &System::onTestApplicationEvent));
    for (int id : {13, 14, 15})
        visit(id, EventCB(this, &System::onHpsStateEvent));
    for (int id : {21, 22})
        visit(id, EventCB(this, &System::onHydraulicsEvent));
    for (int k = 0; k < 4; ++k) {
        visit(43 + k, EventCB(this, &System::onPodControlEvent));
        visit(47 + k, EventCB(this, &System::onPodControlEvent));
    }
    for (int id = 1; id <= 8; ++id)
        visit(id, EventCB(this, &System::onInterlockEvent));
    for (int id : {16, 17})
        visit(id, EventCB(this, &System::onResetEvent));
}

int System::initSystemEvents(MStatus* status)
{
    if (dispatch) {
        if (programRunMode > TotalSim) {
            dispatch->startEventThread();
            dispatch->connectEvents(this);
        }
        // The System's handlers join its dispatcher like its objects' events: for a
        // file being read, once the whole file is accepted.
        forEachHandler([this](int id, const EventCB& cb) {
            VArchiver::linkWhenAccepted(this, dispatch, [this, id, cb] {
                if (dispatch)
                    dispatch->addEventCallback(id, cb);
            });
        });
    }
    if (status)
        status->clear();
    return 1;
}

int System::stopSystemEvents()
{
    if (!dispatch)
        return 1;
    forEachHandler([this](int id, const EventCB& cb) {
        dispatch->removeEventCallback(id, cb);
        // One still waiting for the file's acceptance is let go of there too.
        if (VArchiver::linksHeld())
            VArchiver::linkWhenAccepted(this, dispatch, [this, id, cb] {
                if (dispatch)
                    dispatch->removeEventCallback(id, cb);
            });
    });
    if (programRunMode > TotalSim) {
        dispatch->disconnectEvents(this);
        dispatch->stopEventThread();
    }
    return 1;
}
