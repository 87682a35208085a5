// Building a new configuration: defaults, hardware, and the build steps that fill
// the System's lists with one slot holder per hardware slot and the fixed objects.
// Releasing it again is System::shutdown.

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
#include "core/system/SlotHolder.h"
#include "core/system/SystemDispatch.h"
#include "core/system/SystemParts.h"
#include "platform/controller/krm.h"
#include "platform/parameters/Dimension.h"

// The parts object is made at the first call and shared by everyone after that. The build steps
// below test each of its makers before using it, so a maker that is not set leaves its list empty
// and the step still succeeds.
SystemParts& SystemParts::get()
{
    static SystemParts parts;
    return parts;
}

namespace {

// Each build step ends here, so success also wipes whatever an earlier call left in the status. A
// null status is allowed.
int succeed(MStatus* status)
{
    if (status)
        status->clear();
    return 1;
}

// Appends a slot holder under the default name of the object it holds.
void addHolder(MutexGenList* list, KRMSysObject* holder)
{
    // A maker that gives null adds nothing, so later holders move up and a list index is no longer
    // the slot number less one.
    if (!list || !holder)
        return;
    // A holder that is empty, or is no SlotHolder at all, is listed under its own default name
    // instead.
    const auto* slot = dynamic_cast<const SlotHolder*>(holder);
    const KRMSysObject* held = slot ? slot->getHeldObject() : nullptr;
    list->addItem(held ? held->getDefaultName() : holder->getDefaultName(), holder);
}

void nameHardwareList(MutexGenList* list, int, const char16_t* name)
{
    if (!list)
        return;
    list->setCaseSensitive(0);
    list->setParmName(Text(name));
}

template <class L> void nameList(L* list, const char16_t* name)
{
    if (list)
        list->setParmName(Text(name));
}

// The index counts from 0. Null covers a missing list, an index out of range, an empty holder and
// a held object of another type, so callers need no checks of their own.
KRMValidObject* heldValid(MutexGenList* list, int index)
{
    if (!list || index < 0 || index >= list->getCount())
        return nullptr;
    const auto* holder = dynamic_cast<const SlotHolder*>(list->getItemAt(index));
    return holder ? dynamic_cast<KRMValidObject*>(holder->getHeldObject()) : nullptr;
}

} // namespace

int System::initNewSystem(MStatus* status)
{
    // Every failing exit goes through here, so the start window never stays open after a refused
    // build.
    auto failed = [this] {
        if (initWindow)
            initWindow->close();
        return 0;
    };
    if (initWindow)
        initWindow->show(2110);
    // The firmware object has to exist before initDefaults, which asks it for the default update
    // rate. An object already there is kept.
    if (!firmware)
        firmware = new Firmware(this);
    if (!loadPathStiffness)
        loadPathStiffness = new LoadPathStiffness(this);
    if (!dispatch)
        dispatch = new SystemDispatch();
    initDefaults(status);
    if (!initHardware(status, 0))
        return failed();

    // The order matters: the input step gives the time signal to a list named in the plus-list
    // step, and the events bound after the loop read the pane list. Text 0 means no text of its
    // own, so the window keeps showing the previous one.
    const std::pair<int, int (System::*)(MStatus*)> steps[] = {
        {2111, &System::buildConstants},   {2119, &System::buildActions},
        {0, &System::buildSignalPlusLists}, {2112, &System::buildInputSignals},
        {2113, &System::buildOutputSignals}, {2114, &System::buildControlChannels},
        {2115, &System::buildPanes},
    };
    for (const auto& [text, step] : steps) {
        if (text && initWindow)
            initWindow->show(text);
        // The first step that gives 0 ends the build; what earlier steps put into the lists stays
        // there.
        if (!(this->*step)(status))
            return failed();
    }
    // The panes exist before the events start, so their events are bound; meters and
    // the scope come after.
    if (!initSystemEvents(status))
        return failed();
    if (initWindow)
        initWindow->show(2116);
    buildMeters(status);
    if (initWindow)
        initWindow->show(2117);
    buildScopes(status);

    // Updates are switched on only after all lists are filled, so no window is asked to follow a
    // half-built System.
    enableWindowUpdates(1);
    checkUpdateRate();
    // The station's detectors stay as they are: a trip is armed again only by the
    // operator's detector reset.
    if (initWindow)
        initWindow->close();
    return succeed(status);
}

// Without a firmware object the rate is 5000; only an extendedAio of exactly 1 lowers it to 3001.
float System::defaultUpdateRate() const
{
    return firmware && firmware->extendedAio == 1 ? 3001.0f : 5000.0f;
}

int System::initDefaults(MStatus* status)
{
    fileVersion = Text();
    // The input and constant counts are only starting values: for a new configuration initHardware
    // replaces them from the firmware. The number of control channels gets no default here, so it
    // must be set beforehand.
    numHardwareInputs = 14;
    numCalculatedInputs = 8;
    numOutputs = 6;
    spareCount1 = 8;
    spareCount2 = 8;
    spareCount3 = 1;
    numModesPerChannel = 15;
    numCalculatedConstants = 16;
    numActions = 10;
    numMeters = 4;
    numScopes = 1;
    spareCount4 = 3;
    numPanes = 2;
    numBlankPaneLines = 5;

    buildRunStateChoices();
    buildHpsStateChoices();
    hydraulicsOn = 0;
    podControlActive = 0;
    podControlCount = 0;
    testsRunning = 0;
    runningTestCount = 0;

    // One reading serves the current rate, both upper bounds and both parameter values, so none of
    // them can start outside its range.
    const float rate = defaultUpdateRate();
    currentRate = rate;
    DimId frequency = Dimension::find(Text(u"Frequency"));
    frequency.setDefUnit(Text(u"Hz"));
    for (Range* range : {&updateRateRange, &maxRateRange}) {
        range->setDimension(frequency);
        // The maximum first: a fresh range is 0 to 0, and its minimum may not pass it.
        range->setMaximum(rate);
        // With extendedAio 1 both ranges run from 500 to 3001, otherwise from 500 to 5000, and the
        // parameters start at the top.
        range->setMinimum(500.0f);
    }
    updateRate.unlock();
    maxRate.unlock();
    updateRate.setup(rate, updateRateRange);
    maxRate.setup(rate, maxRateRange);
    applyMaxRate.setParmName(Text::resource(2054));
    connectRateCallbacks();
    return succeed(status);
}

int System::initHardware(MStatus* status, int fileVersionNumber)
{
    if (!firmware)
        firmware = new Firmware(this);
    // Version 0 stands for a new configuration, as initNewSystem passes it. Any other number keeps
    // the counts the System already has.
    if (fileVersionNumber == 0) {
        if (firmware->processorType == 0) {
            numHardwareInputs = 14;
            numCalculatedInputs = 0;
            numCalculatedConstants = 0;
        } else {
            // The larger case gives 30 + 8 = 38 inputs, exactly the most the event layout holds;
            // the smaller gives 14 + 8 = 22.
            numHardwareInputs = firmware->extendedAio == 1 ? 30 : 14;
            numCalculatedInputs = 8;
            numCalculatedConstants = 16;
        }
    }
    // Counts beyond what the controller's events can serve are refused before the
    // controller is touched, and again once the firmware has told the modes per channel.
    if (!SystemDispatch::checkLayout(*this, status))
        return 0;
    // The download may overwrite the modes per channel, and these decide where the gain ids end,
    // so the first layout check cannot stand for the second.
    if (!firmware->downloadAndInit(&numModesPerChannel, status))
        return 0;
    if (!SystemDispatch::checkLayout(*this, status))
        return 0;
    setPumpConfig(nullptr);
    // On the real controller the calibration's answer is the result of the whole step. It is asked
    // for two inputs more than the hardware count, so 14 inputs give 16.
    if (programRunMode == RealController)
        return firmware->aioCalibrate(static_cast<short>(numHardwareInputs + 2), numControlChannels, status);
    // Setting the rate in the other modes is not allowed to fail the start, so its refusal goes
    // into a throwaway status.
    MStatus ignored;
    updateRate.setValue(currentRate, &ignored);
    return succeed(status);
}

void System::setPumpConfig(MStatus*)
{
    if (programRunMode != RealController)
        return;
    int16_t* st = statusWord();
    clearStatus();
    // The rate is cut to 200 and loses its fraction: the defaults 3001 and 5000 both arrive as
    // 200, while 150.5 arrives as 150.
    RtcSetRate(currentRate > 200.0f ? 200 : static_cast<int32_t>(currentRate), st);
    HioSetHpsConfig(static_cast<int16_t>(pumpType), st);
}

int System::buildConstants(MStatus* status)
{
    nameHardwareList(constantHardwareList, 0, u"Calculated Constant Hardware List");
    nameList(constantUserList, u"Calculated Constant User List");
    // Slot numbers start at 1. A count of 0, as for processor type 0, leaves the list named but
    // empty.
    if (auto make = SystemParts::get().constantHolder)
        for (short n = 1; n <= numCalculatedConstants; ++n)
            addHolder(constantHardwareList, make(this, n));
    return succeed(status);
}

int System::buildActions(MStatus* status)
{
    nameHardwareList(actionHardwareList, 0, u"Action Hardware List");
    nameList(actionValidList, u"Action Valid List");
    // The first four holders get their own number as the middle argument and the rest get 0: slot
    // 3 is made with 3 and 3, slot 7 with 0 and 7.
    if (auto make = SystemParts::get().actionHolder)
        for (short n = 1; n <= numActions; ++n)
            addHolder(actionHardwareList, make(this, n <= 4 ? n : 0, n));
    // Indexes 0, 2 and 3 are slots 1, 3 and 4, provided the list was empty before and no maker
    // gave null. Slot 2 is not kept. A pointer is null when its slot holds nothing suitable.
    fixedAction1 = heldValid(actionHardwareList, 0);
    fixedAction2 = heldValid(actionHardwareList, 2);
    fixedAction3 = heldValid(actionHardwareList, 3);
    return succeed(status);
}

int System::buildSignalPlusLists(MStatus* status)
{
    // An existing undefined signal is kept, since lists may already refer to it. Without a maker
    // the list below gets a null plus object.
    if (!undefinedSignal)
        if (auto make = SystemParts::get().undefinedSignal)
            undefinedSignal = make(this, Text::resource(2020));
    if (signalPlusUndefinedList) {
        signalPlusUndefinedList->setPlusObject(undefinedSignal);
        signalPlusUndefinedList->setParmName(Text(u"Signal Valid Plus Undefined"));
    }
    // This list gets only its name here; its plus object, the time signal, does not exist until
    // buildInputSignals.
    nameList(signalPlusTimeList, u"Signal Valid Plus Time");
    return succeed(status);
}

int System::buildInputSignals(MStatus* status)
{
    const SystemParts& parts = SystemParts::get();
    if (!undefinedInputSignal && parts.undefinedInputSignal)
        undefinedInputSignal = parts.undefinedInputSignal(this);
    if (!timeSignal && parts.timeSignal)
        timeSignal = parts.timeSignal(this);
    nameHardwareList(inputHardwareList, 0, u"Input Signal Hardware List");
    // Hardware and calculated inputs share one numbering without a gap, and the event binding
    // counts over the same sum.
    if (parts.inputHolder)
        for (short n = 1; n <= numHardwareInputs + numCalculatedInputs; ++n)
            addHolder(inputHardwareList, parts.inputHolder(this, n));
    if (inputPlusUndefinedList) {
        inputPlusUndefinedList->setPlusObject(undefinedInputSignal);
        inputPlusUndefinedList->setParmName(Text(u"Input Signal Valid Plus Undefined List"));
    }
    if (inputPlusTimeList) {
        inputPlusTimeList->setPlusObject(timeSignal);
        inputPlusTimeList->setParmName(Text(u"Input Signal Valid Plus Time List"));
    }
    // This completes the list that buildSignalPlusLists named, with the same time signal the input
    // list uses.
    if (signalPlusTimeList)
        signalPlusTimeList->setPlusObject(timeSignal);
    nameList(inputValidList, u"Input Signal Valid List");
    nameList(limitDetectorList, u"Limit Detector List");
    return succeed(status);
}

int System::buildOutputSignals(MStatus* status)
{
    // Real output slots count from 1, so -1 cannot collide with one. The slot is made before the
    // list that offers it as its extra entry.
    if (!disconnectSlot)
        disconnectSlot = new HardwareSlot(this, -1, Text::resource(2021));
    if (analogOutputList) {
        analogOutputList->setPlusObject(disconnectSlot);
        analogOutputList->setParmName(Text(u"Analog Output Signals List"));
    }
    nameHardwareList(outputHardwareList, 0, u"Output Signals Hardware List");
    if (auto make = SystemParts::get().outputHolder)
        for (short n = 1; n <= numOutputs; ++n)
            addHolder(outputHardwareList, make(this, n));
    nameList(outputValidList, u"Output Signals Valid List");
    return succeed(status);
}

int System::buildControlChannels(MStatus* status)
{
    nameHardwareList(channelHardwareList, 0, u"Control Channel Hardware List");
    // The middle argument is 1 for every channel; only the last one, counting from 1, tells them
    // apart.
    if (auto make = SystemParts::get().channelHolder)
        for (short n = 1; n <= numControlChannels; ++n)
            addHolder(channelHardwareList, make(this, 1, n));
    nameList(channelValidList, u"Control Channel Valid List");
    nameList(channelControllerList, u"Control Channel Controller List");
    nameList(channelDetectorList, u"Control Channel Detector List");
    return succeed(status);
}

int System::buildPanes(MStatus* status)
{
    const SystemParts& parts = SystemParts::get();
    nameHardwareList(paneList, 0, u"Pane List");
    // Panes go into the list directly, without a slot holder, and under their current name rather
    // than the default one.
    if (parts.pane)
        for (short n = 1; n <= numPanes; ++n)
            if (KRMValidObject* pane = parts.pane(this, n))
                paneList->addItem(pane->getName(), pane);
    if (paneLinesList) {
        paneLinesList->setParmName(Text(u"Pane Lines List"));
        // Two fixed lines come first and the numbered blank ones follow, so five blank lines make
        // a list of seven. Only the fixed lines get a second text; blank ones get null.
        if (parts.paneLine) {
            auto addLine = [this](KRMValidObject* line) {
                if (line)
                    paneLinesList->addItem(line->getName(), line);
            };
            const Text inputText = Text::resource(2093);
            const Text channelText = Text::resource(2095);
            addLine(parts.paneLine(this, Text::resource(2091), &inputText));
            addLine(parts.paneLine(this, Text::resource(2094), &channelText));
            for (long n = 1; n <= numBlankPaneLines; ++n)
                addLine(parts.paneLine(this, Text::format(Text::resource(2090), n), nullptr));
        }
    }
    nameList(paneValidList, u"Pane Valid List");
    nameList(paneDisplayList, u"Pane Possible Display List");
    return succeed(status);
}

int System::buildMeters(MStatus* status)
{
    nameHardwareList(meterHardwareList, 0, u"Meter Hardware List");
    if (auto make = SystemParts::get().meterHolder)
        for (short n = 1; n <= numMeters; ++n)
            addHolder(meterHardwareList, make(this, n));
    nameList(meterValidList, u"Meter Valid List");
    return succeed(status);
}

int System::buildScopes(MStatus* status)
{
    nameHardwareList(scopeList, 0, u"Scope List");
    // Scopes are listed directly like panes, but under their default name. A null from the maker
    // is skipped, so the list can be shorter than the count.
    if (auto make = SystemParts::get().scope)
        for (short n = 1; n <= numScopes; ++n)
            if (KRMValidObject* scope = make(this, n))
                scopeList->addItem(scope->getDefaultName(), scope);
    nameList(scopeValidList, u"Scope Valid List");
    return succeed(status);
}
