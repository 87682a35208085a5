#include "core/system/System.h"

#include "core/objects/ControllerRefusal.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/CtrlerVGenList.h"
#include "core/objects/HardwareSlot.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/KRMValidObject.h"
#include "core/objects/LoadPathStiffness.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "core/objects/SysGenList.h"
#include "core/objects/SysPlusGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/system/Firmware.h"
#include "core/system/InitWindow.h"
#include "core/system/ProfileKeys.h"
#include "core/system/QuietReset.h"
#include "core/system/ResettableObject.h"
#include "core/system/SlotHolder.h"
#include "core/system/SlotObject.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/WithheldCalls.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr long kDetectorResetRefused = 1425; // "Error in resetting the detectors"
// Set while the System resets its detectors on its own (resetDetectorsQuietly).
bool quietReset = false;
} // namespace

void resetDetectorsQuietly(System& system)
{
    const bool was = quietReset;
    quietReset = true;
    system.onResetEvent(17);
    quietReset = was;
}

CV_REGISTER(System, KRMObject)

namespace {

// The object held by a slot holder of a hardware list, with what the System reads of it.
struct Held
{
    KRMSysObject* object = nullptr;
    const SlotObject* slot = nullptr;
};

Held heldAt(const MutexGenList* list, int index)
{
    Held h;
    VObject* item = list ? list->getItemAt(index) : nullptr;
    if (const auto* holder = dynamic_cast<const SlotHolder*>(item))
        h.object = holder->getHeldObject();
    else
        h.object = dynamic_cast<KRMSysObject*>(item); // lists whose items are the objects (scopes, panes)
    h.slot = dynamic_cast<const SlotObject*>(h.object);
    return h;
}

const SlotObject* slotOf(const VObject* object)
{
    return dynamic_cast<const SlotObject*>(object);
}

// Deletes an owned object and clears its pointer first, so that callbacks running
// during its deletion do not find it.
template <class T> void release(T*& p)
{
    if (p) {
        T* q = p;
        p = nullptr;
        q->deleteSelf();
    }
}

template <class T> void releaseList(T*& p)
{
    if (p) {
        T* q = p;
        p = nullptr;
        delete q;
    }
}

constexpr int kRunStateTexts[3] = {2010, 2011, 2012};
constexpr int kHpsStateTexts[3] = {2015, 2016, 2017};

} // namespace

System::System()
{
    systemArchiveVersion = 2;
    applyMaxRate.setParmName(Text::resource(2054));
    initWindow = new InitWindow();
    initWindow->setTitle(2043, 998);
    createLists();
    readProfileSettings();
}

System::~System()
{
    // A configuration that handed the controller over to its successor goes without a
    // controller call: nothing it releases may reach the controller it no longer holds.
    const WithheldCalls withheld(controllerHandedOver != 0);
    setDeletingFlag();
    updateRate.unlock();
    maxRate.unlock();
    shutdown();
    release(initWindow);
    deleteLists();
}

// ---- Lists ----

void System::createLists()
{
    constantHardwareList = new MutexGenList();
    constantUserList = new SysGenList();
    signalPlusUndefinedList = new ValidPlusGenList();
    signalPlusTimeList = new ValidPlusGenList();
    inputHardwareList = new MutexGenList();
    inputValidList = new InpSigVTGenList(this);
    inputPlusUndefinedList = new ValidPlusGenList();
    inputPlusTimeList = new ValidPlusGenList();
    outputHardwareList = new MutexGenList();
    outputValidList = new ValidGenList();
    analogOutputList = new SysPlusGenList();
    channelHardwareList = new MutexGenList();
    channelValidList = new CtrlChanVTGenList(this);
    channelControllerList = new CtrlerVGenList();
    meterHardwareList = new MutexGenList();
    meterValidList = new MeterVTGenList(this);
    scopeList = new MutexGenList();
    scopeValidList = new ValidGenList();
    actionHardwareList = new MutexGenList();
    actionValidList = new ValidGenList();
    limitDetectorList = new OrdSysGenList();
    channelDetectorList = new OrdSysGenList();
    paneList = new MutexGenList();
    paneValidList = new PaneVTGenList(this);
    paneDisplayList = new ValidFullGenList();
    paneLinesList = new MutexGenList();
}

void System::deleteLists()
{
    releaseList(constantHardwareList);
    releaseList(constantUserList);
    releaseList(signalPlusUndefinedList);
    releaseList(signalPlusTimeList);
    releaseList(inputHardwareList);
    releaseList(inputValidList);
    releaseList(inputPlusUndefinedList);
    releaseList(inputPlusTimeList);
    releaseList(outputHardwareList);
    releaseList(outputValidList);
    releaseList(analogOutputList);
    releaseList(channelHardwareList);
    releaseList(channelValidList);
    releaseList(channelControllerList);
    releaseList(meterHardwareList);
    releaseList(meterValidList);
    releaseList(scopeList);
    releaseList(scopeValidList);
    releaseList(actionHardwareList);
    releaseList(actionValidList);
    releaseList(limitDetectorList);
    releaseList(channelDetectorList);
    releaseList(paneLinesList);
    releaseList(paneDisplayList);
    releaseList(paneList);
    releaseList(paneValidList);
}

int System::readProfileSettings()
{
    int result = 1;
    Text value;
    if (!ProfileKeys::read(ProfileKeys::VersionNum, value, statusWord()) || hasStatusError())
        value.clear(); // an unreadable version is written as the empty text; not a failure
    programVersion = value;

    if (!ProfileKeys::read(ProfileKeys::Language, value, statusWord()) || hasStatusError()) {
        value.clear();
        result = 0;
    }
    programLanguage = value;

    // A count that is not a number of its range counts as missing; building the
    // configuration then refuses it with a message naming the key.
    long channels = 0;
    if (ProfileKeys::readInteger(ProfileKeys::NumberOfChannels, channels, statusWord()) != ProfileKeys::Reading::Ok)
        result = 0;
    numControlChannels = static_cast<short>(channels);

    // Not tested: a failed read is the empty text, which is not "918".
    ProfileKeys::read(ProfileKeys::FrameType, value, statusWord());
    frameType = value == Text(u"918") ? 0 : 1;

    long pump = 0;
    if (ProfileKeys::readInteger(ProfileKeys::PumpType, pump, statusWord()) != ProfileKeys::Reading::Ok)
        result = 0;
    pumpType = pump;
    clearStatus();
    return result;
}

// ---- Registration ----

void System::registerConstant(KRMSysObject* constant)
{
    if (constantUserList && constant)
        constantUserList->watchObject(constant);
}

void System::registerSignal(KRMValidObject* signal)
{
    if (!signal)
        return;
    if (signalPlusUndefinedList)
        signalPlusUndefinedList->watchObject(signal);
    if (signalPlusTimeList)
        signalPlusTimeList->watchObject(signal);
}

void System::registerInputSignal(KRMValidObject* input)
{
    if (!input)
        return;
    registerSignal(input);
    if (inputValidList)
        inputValidList->watchObject(input);
    if (inputPlusUndefinedList)
        inputPlusUndefinedList->watchObject(input);
    if (inputPlusTimeList)
        inputPlusTimeList->watchObject(input);
    registerPaneItem(input);
}

void System::registerOutputSignal(KRMValidObject* output)
{
    if (outputValidList && output)
        outputValidList->watchObject(output);
}

void System::registerAnalogOutput(KRMSysObject* source)
{
    if (analogOutputList && source)
        analogOutputList->watchObject(source);
}

void System::registerAction(KRMValidObject* action)
{
    if (actionValidList && action)
        actionValidList->watchObject(action);
}

void System::registerLimitDetector(KRMSysObject* detector)
{
    if (limitDetectorList && detector)
        limitDetectorList->watchObject(detector);
}

void System::registerChannelDetector(KRMSysObject* detector)
{
    if (channelDetectorList && detector)
        channelDetectorList->watchObject(detector);
}

void System::registerControlChannel(KRMValidObject* channel)
{
    if (!channel)
        return;
    if (channelValidList)
        channelValidList->watchObject(channel);
    if (channelControllerList)
        channelControllerList->watchObject(channel);
    registerPaneItem(channel);
}

void System::registerMeter(KRMValidObject* meter)
{
    if (meterValidList && meter)
        meterValidList->watchObject(meter);
}

void System::registerScope(KRMValidObject* scope)
{
    if (scopeValidList && scope)
        scopeValidList->watchObject(scope);
}

void System::registerPaneItem(KRMValidObject* item)
{
    if (paneDisplayList && item)
        paneDisplayList->watchObject(item);
}

void System::registerPane(KRMValidObject* pane)
{
    if (paneValidList && pane)
        paneValidList->watchObject(pane);
}

// ---- Look-ups ----

KRMSysObject* System::findConstantNamed(const Text& name) const
{
    if (!constantUserList)
        return nullptr;
    const int index = constantUserList->getIndexOfName(name);
    return index >= 0 ? dynamic_cast<KRMSysObject*>(constantUserList->getItemAt(index)) : nullptr;
}

KRMSysObject* System::findConstantByNumber(short number) const
{
    if (!constantUserList)
        return nullptr;
    for (int i = 0; i < constantUserList->getCount(); ++i) {
        VObject* item = constantUserList->getItemAt(i);
        if (const SlotObject* s = slotOf(item); s && s->getSlotNumber() == number)
            return dynamic_cast<KRMSysObject*>(item);
    }
    return nullptr;
}

KRMValidObject* System::findSignalNamed(const Text& name) const
{
    if (!inputPlusTimeList)
        return nullptr;
    const int index = inputPlusTimeList->getIndexOfName(name);
    return index >= 0 ? dynamic_cast<KRMValidObject*>(inputPlusTimeList->getItemAt(index)) : nullptr;
}

KRMValidObject* System::findSignalByChannel(short number) const
{
    if (!inputPlusTimeList)
        return nullptr;
    for (int i = 0; i < inputPlusTimeList->getCount(); ++i) {
        VObject* item = inputPlusTimeList->getItemAt(i);
        if (const SlotObject* s = slotOf(item); s && s->getSlotNumber() == number)
            return dynamic_cast<KRMValidObject*>(item);
    }
    return nullptr;
}

KRMValidObject* System::findSignalByNumber(short number) const
{
    if (!inputPlusTimeList)
        return nullptr;
    for (int i = 0; i < inputPlusTimeList->getCount(); ++i) {
        VObject* item = inputPlusTimeList->getItemAt(i);
        if (const SlotObject* s = slotOf(item); s && s->getControllerChannel() == number)
            return dynamic_cast<KRMValidObject*>(item);
    }
    return nullptr;
}

// ---- Name checks ----

int System::isNameUsedIn(MutexGenList* hardwareList, short exceptNumber, const Text& name)
{
    if (!hardwareList)
        return 0;
    const Text folded = name.foldCase();
    for (int i = 0; i < hardwareList->getCount(); ++i) {
        const Held h = heldAt(hardwareList, i);
        if (!h.object || (h.slot && h.slot->getSlotNumber() == exceptNumber))
            continue;
        if (h.object->getName().foldCase() == folded || h.object->getDefaultName().foldCase() == folded)
            return 1;
    }
    return 0;
}

namespace {
int nameTaken(long message, MStatus* status)
{
    MStatus::handleIt(MStatus(message), status);
    return 1;
}
int nameFree(MStatus* status)
{
    if (status)
        status->clear();
    return 0;
}
} // namespace

int System::isInputNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    if (isNameUsedIn(inputHardwareList, exceptNumber, name))
        return nameTaken(1046, status);
    if (const auto* time = dynamic_cast<const KRMSysObject*>(timeSignal)) {
        const Text folded = name.foldCase();
        if (time->getName().foldCase() == folded || time->getDefaultName().foldCase() == folded)
            return nameTaken(1046, status);
    } else if (name.foldCase() == Text(u"Time").foldCase()) {
        // The time signal's name is reserved even before the signal is made.
        return nameTaken(1046, status);
    }
    if (exceptNumber != -1)
        return isConstantNameUsed(-1, name, status);
    return nameFree(status);
}

int System::isConstantNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    if (isNameUsedIn(constantHardwareList, exceptNumber, name))
        return nameTaken(1091, status);
    if (exceptNumber != -1)
        return isInputNameUsed(-1, name, status);
    return nameFree(status);
}

int System::isOutputNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    return isNameUsedIn(outputHardwareList, exceptNumber, name) ? nameTaken(1165, status) : nameFree(status);
}

int System::isActionNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    return isNameUsedIn(actionHardwareList, exceptNumber, name) ? nameTaken(1220, status) : nameFree(status);
}

int System::isControlChannelNameUsed(short exceptNumber, const Text& name, MStatus* status)
{
    return isNameUsedIn(channelHardwareList, exceptNumber, name) ? nameTaken(1112, status) : nameFree(status);
}

// ---- Removal of used entries ----

void System::removeUsedSignalLabels(GenList& choices, const Text& dimensionName, const Text& keep)
{
    if (!inputHardwareList)
        return;
    for (int i = 0; i < inputHardwareList->getCount(); ++i) {
        const Held h = heldAt(inputHardwareList, i);
        if (!h.slot || !h.slot->isConcreteObject() || h.slot->getDimensionName() != dimensionName)
            continue;
        const Text label = h.slot->getLabelText();
        if (!label.isEmpty() && label != keep)
            choices.removeItemNamed(label);
    }
}

void System::removeUsedSensorNames(GenList& choices, KRMValidObject* sensorInput)
{
    const SlotObject* given = slotOf(sensorInput);
    if (!inputValidList || !given)
        return;
    const Text givenSensor = given->getSensorName();
    for (int i = 0; i < inputValidList->getCount(); ++i) {
        const SlotObject* s = slotOf(inputValidList->getItemAt(i));
        if (!s || !s->isSensorInput() || s->getKindCode() != given->getKindCode() ||
            s->getDimensionName() != given->getDimensionName())
            continue;
        const Text sensor = s->getSensorName();
        if (!sensor.isEmpty() && sensor != givenSensor && choices.includes(sensor))
            choices.removeItemNamed(sensor);
    }
    choices.sort();
}

void System::removeUsedProgramLabels(GenList& choices, const Text& keep)
{
    if (!outputHardwareList)
        return;
    for (int i = 0; i < outputHardwareList->getCount(); ++i) {
        const Held h = heldAt(outputHardwareList, i);
        if (!h.slot || !h.slot->isConcreteObject() || h.slot->getKindCode() != 2)
            continue;
        const Text label = h.slot->getLabelText();
        if (!label.isEmpty() && label != keep)
            choices.removeItemNamed(label);
    }
}

void System::removeUsedBusSources(GenList& choices, short exceptNumber)
{
    if (!outputHardwareList)
        return;
    // Only the first two outputs can be analog-bus outputs.
    const int count = std::min(outputHardwareList->getCount(), 2);
    for (int i = 0; i < count; ++i) {
        const Held h = heldAt(outputHardwareList, i);
        if (!h.slot || h.slot->getSlotNumber() == exceptNumber || h.slot->getKindCode() != 3)
            continue;
        const Text source = h.slot->getSelectedSourceName();
        if (!source.isEmpty())
            choices.removeItemNamed(source);
    }
}

void System::removeUsedChannelLabels(GenList& choices, const Text& keep)
{
    if (!channelHardwareList)
        return;
    for (int i = 0; i < channelHardwareList->getCount(); ++i) {
        const Held h = heldAt(channelHardwareList, i);
        if (!h.slot || !h.slot->isConcreteObject())
            continue;
        const Text label = h.slot->getLabelText();
        if (!label.isEmpty() && label != keep)
            choices.removeItemNamed(label);
    }
}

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
    for (KRMValidObject** fixed : {&fixedAction1, &fixedAction2, &fixedAction3})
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
        runStateChoices.setSelectedIndex(eventId - 10);
        runState = eventId - 10;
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
    updateRateLock();
    return 1;
}

void System::addFaultText(int stringId)
{
    faultList.addItem(Text::resource(stringId), nullptr);
}

int System::onInterlockEvent(int eventId)
{
    static constexpr int texts[9] = {0, 2060, 2061, 2062, 2063, 0, 0, 2065, 2066};
    if (eventId >= 1 && eventId <= 8 && texts[eventId])
        addFaultText(texts[eventId]);
    return 1;
}

int System::onResetEvent(int eventId)
{
    if (eventId == 16) {
        if (programRunMode == RealController) {
            clearStatus();
            IlkResetSoftFail(statusWord());
            if (getStatus() == 0 && paneValidList && paneValidList->getCount() > 0)
                PaneWriteMessageW(1, u"", statusWord());
            if (channelValidList) {
                channelValidList->setListLocked(1);
                for (int i = 0; i < channelValidList->getCount(); ++i)
                    if (auto* channel = dynamic_cast<ResettableObject*>(channelValidList->getItemAt(i)))
                        channel->resetAction();
                channelValidList->setListLocked(0);
            }
        }
        // The texts of detectors still tripped stay: a tripped detector no longer
        // watches until it is reset, and its text is the only sign of that.
        std::vector<Text> tripped;
        for (OrdSysGenList* list : {limitDetectorList, channelDetectorList})
            for (int i = 0; list && i < list->getCount(); ++i)
                if (auto* detector = dynamic_cast<ResettableObject*>(list->getItemAt(i)))
                    for (const Text& text : detector->tripTexts())
                        tripped.push_back(text);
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
        if (refused && !quietReset)
            ControllerRefusal::refuse(kDetectorResetRefused, refused, nullptr);
    }
    return 1;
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
        forEachHandler([this](int id, const EventCB& cb) { dispatch->addEventCallback(id, cb); });
    }
    if (status)
        status->clear();
    return 1;
}

int System::stopSystemEvents()
{
    if (!dispatch)
        return 1;
    forEachHandler([this](int id, const EventCB& cb) { dispatch->removeEventCallback(id, cb); });
    if (programRunMode > TotalSim) {
        dispatch->disconnectEvents(this);
        dispatch->stopEventThread();
    }
    return 1;
}

// ---- Update rate ----

namespace {
// Maps a callback onto a parameter, lifting its lock for the mapping.
template <class P, class Map> void mapUnlocked(P& parameter, Map&& map)
{
    const int locked = parameter.isLocked();
    parameter.lock(0);
    map();
    parameter.lock(locked);
}
} // namespace

void System::connectRateCallbacks()
{
    mapUnlocked(updateRate, [this] {
        updateRate.mapGetCB(this, &System::getUpdateRateCB);
        updateRate.mapSetCB(this, &System::setUpdateRateCB);
    });
    mapUnlocked(maxRate, [this] { maxRate.mapSetCB(this, &System::setMaxRateCB); });
    mapUnlocked(applyMaxRate, [this] { applyMaxRate.mapSetFireCB(this, &System::applyMaxRateCB); });
}

int System::getUpdateRateCB(float* out, MStatus* status)
{
    if (out)
        *out = currentRate;
    if (status)
        status->clear();
    return 1;
}

int System::setUpdateRateCB(float value, MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController)
        RtcSetRate(static_cast<int32_t>(value), statusWord());
    if (getStatus() == 0) {
        if (programRunMode == RealController) {
            int32_t rate = 0;
            RtcGetRate(&rate, statusWord());
            currentRate = static_cast<float>(rate);
        } else {
            currentRate = value;
        }
        if (status)
            status->clear();
        return 1;
    }
    MStatus refusal(1013);
    refusal.setText(Text::format(Text::resource(1013), static_cast<long>(getStatus())));
    MStatus::handleIt(refusal, status);
    return 0;
}

int System::setMaxRateCB(float value, MStatus* status)
{
    return updateRateRange.setMaximum(value, status) ? 1 : 0;
}

int System::applyMaxRateCB(Trigger&, MStatus* status)
{
    if (!updateRate.setValue(updateRateRange.getMaximum(), status))
        return 0;
    if (status)
        status->clear();
    return 1;
}

void System::updateRateLock()
{
    const int locked = testsRunning == 1 || hydraulicsOn == 1 ? 1 : 0;
    updateRate.lock(locked);
    maxRate.lock(locked);
    applyMaxRate.lock(locked);
}

long System::quantiseRate(long rate)
{
    if (rate <= 0)
        return 0;
    // The shortest whole period whose rate, counted in whole hertz, is not above the
    // rate asked for: a shorter one would run the controller faster than it processes.
    const long period = static_cast<long>(std::floor(kControllerClock / (static_cast<double>(rate) + 1.0))) + 1;
    return static_cast<long>(std::trunc(kControllerClock / static_cast<double>(period)));
}

int System::checkUpdateRate()
{
    if (programRunMode != RealController)
        return 1;
    int16_t* st = statusWord();
    int32_t saved = 0;
    // The first call that fails is the one the operator hears of: the clock is put
    // back afterwards, and that call's status must not hide it.
    int16_t failed = 0;
    auto note = [&] {
        if (failed == 0)
            failed = getStatus();
    };
    auto giveUp = [&] {
        int16_t scratch = 0;
        RtcSetRate(saved, &scratch);
        *st = failed;
        return 0;
    };
    clearStatus();
    RtcGetRate(&saved, st);
    clearStatus();
    RtcSetRate(500, st);
    note();
    if (failed != 0)
        return giveUp();
    int32_t ignored = 0;
    int32_t max = 0;
    int32_t proc = 0;
    AioGetProcessRate(&ignored, st);
    RtcGetRate(&ignored, st);
    RtcGetRate(&ignored, st);
    AioGetMaxProcessRate(&max, st);
    note();
    AioGetProcessRate(&proc, st);
    note();
    proc = std::min(proc, max);
    if (static_cast<float>(proc) > maxRateRange.getMaximum())
        proc = static_cast<int32_t>(maxRateRange.getMaximum());
    if (failed != 0 || proc <= 0 || max <= 0)
        return giveUp();
    proc = static_cast<int32_t>(quantiseRate(proc));
    const float newMax = static_cast<float>(proc);

    if (FltCmp(currentRate, maxRate.getValue())) {
        // The rate was at its maximum: it follows the new maximum (the clock with it).
        maxRate.setValue(newMax);
        updateRate.setValue(newMax);
        return 1;
    }
    // Otherwise the rate in effect stays, lowered to the new maximum when above it,
    // and the clock is set to it again: it never stays at the 500 Hz of the
    // measurement, and the shown rate is the clock's.
    maxRate.setValue(newMax);
    const float keep = std::min(currentRate, newMax);
    MStatus ignore;
    if (!updateRate.setValue(keep, &ignore)) {
        clearStatus();
        RtcSetRate(saved > 200 ? saved : static_cast<int32_t>(currentRate), st);
    }
    return 1;
}

// ---- Report ----

std::vector<std::pair<Text, Text>> System::reportLines() const
{
    std::vector<std::pair<Text, Text>> lines;
    if (firmware) {
        lines.emplace_back(Text::resource(2140), Text::resource(firmware->extendedAio ? 2163 : 2164));
        lines.emplace_back(Text::resource(2141), Text::resource(firmware->highSpeedAio ? 2163 : 2164));
    }
    lines.emplace_back(Text::resource(2143), Text::number(static_cast<long>(currentRate)) + Text(u" Hz"));
    return lines;
}

namespace {
template <class Writer> void writeSystemReport(const System& system, Writer& writer)
{
    const int width = static_cast<int>(ProfileKeys::toDecimal(Text::resource(2130)));
    for (const auto& [label, value] : system.reportLines())
        writer.writeText(ReportWriter::labelLine(width, label, value));
}
} // namespace

void System::printToPort(KRMPort& port)
{
    writeSystemReport(*this, port);
    if (loadPathStiffness)
        loadPathStiffness->printToPort(port);
}

void System::printToFile(KRMFile& file)
{
    writeSystemReport(*this, file);
    if (loadPathStiffness)
        loadPathStiffness->printToFile(file);
}

// ---- Release ----

int System::shutdown()
{
    // A fixed action that no action slot holds (a file whose read stopped before its
    // slots, or whose slots were damaged) is released last, once nothing that points
    // at it (a channel, a detector, a slot) is left.
    std::vector<KRMValidObject*> unheld;
    for (KRMValidObject* fixed : {fixedAction1, fixedAction3}) {
        bool held = false;
        for (int i = 0; fixed && actionHardwareList && actionHardwareList->iam() == &MutexGenList::classInfo() &&
                        i < actionHardwareList->getCount() && !held;
             ++i)
            if (const auto* slot = dynamic_cast<const SlotHolder*>(actionHardwareList->getItemAt(i)))
                held = slot->getHeldObject() == fixed;
        if (fixed && !held)
            unheld.push_back(fixed);
    }
    enableWindowUpdates(0);
    if (scopeList)
        scopeList->freeContents();
    // A configuration replaced by one read from a file has handed the controller
    // over: it must not switch off the hydraulics or the rate of its successor.
    if (programRunMode == RealController && !controllerHandedOver) {
        int16_t* st = statusWord();
        HioHydOff(st);
        RtcSetRate(currentRate > 200.0f ? 200 : static_cast<int32_t>(currentRate), st);
    }
    if (meterHardwareList)
        meterHardwareList->freeContents();
    stopSystemEvents();
    if (paneList)
        paneList->freeContents();
    if (paneLinesList)
        paneLinesList->freeContents();
    if (channelHardwareList)
        channelHardwareList->freeContents();
    if (outputHardwareList)
        outputHardwareList->freeContents();
    release(disconnectSlot);
    if (inputHardwareList)
        inputHardwareList->freeContents();
    release(undefinedInputSignal);
    release(timeSignal);
    release(undefinedSignal);
    if (actionHardwareList)
        actionHardwareList->freeContents();
    fixedAction1 = fixedAction2 = fixedAction3 = nullptr; // went with their slots
    if (constantHardwareList)
        constantHardwareList->freeContents();
    releaseStateLists();
    for (KRMValidObject* orphan : unheld)
        orphan->deleteSelf();
    release(dispatch);
    release(loadPathStiffness);
    release(firmware);
    return 1;
}

int System::releaseStateLists()
{
    freeRunStateChoices();
    freeHpsStateChoices();
    updateRate.unmapGetCB();
    updateRate.unmapSetCB();
    updateRate.releaseRange();
    maxRate.unmapSetCB();
    maxRate.releaseRange();
    applyMaxRate.unmapSetFireCB();
    return 1;
}

// The archive record and equality are in SystemRecord.cpp.
