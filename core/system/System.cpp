// The System: the configuration root. Its lists and profile settings, the registration
// of the objects it holds, its report and its release. Look-ups and name checks are in
// SystemNames.cpp, the controller's states and events in SystemStates.cpp, the update
// rate in SystemUpdateRate.cpp, building in SystemBuild.cpp and the record in
// SystemRecord.cpp.

#include "core/system/System.h"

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
#include "core/system/SlotHolder.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/WithheldCalls.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"

#include <vector>

CV_REGISTER(System, KRMObject)

namespace {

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
    // What is left was made for this configuration and taken by nothing that released
    // it (a damaged file's object no place kept): its links went with the others, and
    // it no longer names this System.
    for (KRMSysObject* left : std::vector<KRMSysObject*>(members_.begin(), members_.end())) {
        left->configuration_ = nullptr;
        left->owner_ = nullptr;
    }
    members_.clear();
    if (beingRead_ == this)
        beingRead_ = nullptr;
}

void System::addMember(KRMSysObject* object)
{
    members_.insert(object);
}

void System::forgetMember(KRMSysObject* object)
{
    members_.erase(object);
}

void System::releaseLinks()
{
    if (linksReleased_)
        return;
    linksReleased_ = true;
    if (beingRead_ == this)
        beingRead_ = nullptr;
    // Every object first, while all of them are there; each lets go of the lists,
    // callbacks and objects it follows. A release may not make or delete anything,
    // but the set is walked as it stood.
    for (KRMSysObject* member : std::vector<KRMSysObject*>(members_.begin(), members_.end()))
        member->releaseLinks();
    for (MutexGenList* list : std::initializer_list<MutexGenList*>{
             constantHardwareList, constantUserList, signalPlusUndefinedList, signalPlusTimeList, inputHardwareList,
             inputValidList, inputPlusUndefinedList, inputPlusTimeList, outputHardwareList, outputValidList,
             analogOutputList, channelHardwareList, channelValidList, channelControllerList, meterHardwareList,
             meterValidList, scopeList, scopeValidList, actionHardwareList, actionValidList, limitDetectorList,
             channelDetectorList, paneLinesList, paneDisplayList, paneList, paneValidList})
        if (list)
            list->releaseLinks();
    // No object of the configuration is called back by the System any more.
    for (CallbackList<long>* list : {&runStateCallbacks, &hpsStateCallbacks, &hydraulicsOnCallbacks,
                                     &podControlCallbacks, &testsRunningCallbacks})
        list->removeAll();
    slotObjectCallbacks.removeAll();
    // No controller event reaches an object of the configuration any more.
    if (dispatch)
        dispatch->removeAllEventCallbacks();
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
    // Everything lets go of everything else before anything goes.
    releaseLinks();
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
    // An action naming a channel or a mode that would not tell it of its going lets
    // go of it before the channels are released.
    for (int i = 0; actionHardwareList && actionHardwareList->iam() == &MutexGenList::classInfo() &&
                    i < actionHardwareList->getCount();
         ++i)
        if (const auto* slot = dynamic_cast<const SlotHolder*>(actionHardwareList->getItemAt(i)))
            if (KRMSysObject* action = slot->getHeldObject())
                action->dropStrayReferences();
    for (KRMValidObject* orphan : unheld)
        orphan->dropStrayReferences();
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
