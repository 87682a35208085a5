// libFuzzer target over the operator's session: the program (its application object and
// the shell's windows) starts on a configuration with an object of every kind, and the
// input's bytes choose what the operator does next, move after move, as the windows and
// the station's panel let an operator do it:
// - a slot's type changed (to None and back, to another kind: the held object replaced),
//   a choice picked (a mode's feedback, command source, external source, limit channel
//   and inner feedback; a channel's auto-tuning, pod and current mode and drive type; a
//   meter's, readout's, bus output's and scope channel's signal; a detector's actions;
//   a hold or ramp action's channel and mode; an input's dimension, unit and sensor), an
//   object renamed or an equation typed: each through the parameter its window binds, a
//   refusal shown in a box as the window shows it;
// - a window opened from its menu item (or its key), one of its controls worked (a
//   choice, an entry, a button, a list transfer, a scroll bar), an item of its own menus
//   chosen, the window closed;
// - File > Save, File > Open of the file saved, of the configuration of every kind, of
//   the other run mode's, of a new one, of a damaged file and of none; File > Print
//   Preview (its menus then print or write the report); File > Exit, after which the
//   program starts again on a file or a new configuration;
// - at the station's panel (run mode 3: the program hears it through its event thread):
//   hydraulics on and off, pump and manifolds, the emergency stop, the resets, the pod's
//   keys, soft keys, a test application's command started and stopped;
// - a controller refusal injected into any call of the controller access library, once
//   or for every call until the refusals are cleared;
// - time passing on the program's timers (their polls) and the stand's clock.
// Run modes 1 and 3 alike (the input's first byte). Every box and dialog is answered
// from the input (StatefulOperator.h).
//
// Input layout: [run mode][moves ...] 0xFF [answers ...]. The moves are read from the
// front up to the first 0xFF; each is a move byte and its own picks (the file a File >
// Open picks and its answer to the save question travel with the move). The bytes after
// the 0xFF answer the boxes and dialogs the moves raise, in order; without them every
// box gets its cautious answer (Cancel, No, Abort, Ok).
//
// Rules checked:
// - no crash, hang, leak or undefined behaviour (the sanitizers and libFuzzer's limits);
// - a save and open round trip (while no refusal is injected and the stand is still)
//   reads back a configuration that a second round trip leaves byte for byte the same;
// - the program ends only through File > Exit or a lost link (a refused update-rate
//   check while a file is read counts as one).
//
// Seeds: CORVANTA_FUZZ_WRITE_SEEDS=<folder> writes the moves of a few sessions (the
// regression seeds of tests/fuzz/corpus/stateful/ are named by what they found).
//   CORVANTA_FUZZ_TARGET=stateful_fuzz scripts/fuzz 1800
//   build-fuzz/tests/fuzz/stateful_fuzz -runs=0 tests/fuzz/corpus/stateful/    (replay)
// tests/fuzz/corpus/stateful-pending/ holds the seeds of faults not mended yet; the
// replay test of the suite leaves that folder out.
#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControlMode.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "control/SystemControlMode.h"
#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/SlotHolder.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/Meter.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "outputs/AnalogBus.h"
#include "outputs/Readout.h"
#include "outputs/SystemOutputSignal.h"
#include "outputs/actions/ChannelModeAction.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/Detector.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/StationControls.h"
#include "platform/controller/krm.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/VMenuItem.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VTestClock.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/fuzz/FuzzTargetSupport.h"
#include "tests/fuzz/StatefulOperator.h"
#include "tests/support/ControllerEventsHandedOn.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace FuzzTarget;
using StatefulOperator::answers;
using StatefulOperator::moves;

// The moves, by the value of their byte (modulo their count). Seeds spell them out, so
// a move keeps its number: new ones go at the end.
enum Move : int {
    SlotType,      // [holder][type]
    Choose,        // [choice][entry]
    Rename,        // [text parameter][text]
    OpenWindow,    // [window]
    WorkWindow,    // [open window][control][its picks]
    WindowMenu,    // [open window][menu item]
    CloseWindow,   // [open window]
    FileSave,      // [file]
    FileOpen,      // [file][answer to the save question]
    PrintPreview,  //
    Exit,          // [answer to the hydraulics question][to the save question][file][file to start on]
    Station,       // [action][its picks]
    Refuse,        // [function][status][every call]
    ClearRefusals, //
    TimePasses,    // [how long]
    RoundTrip,     //
    MoveCount
};
constexpr std::uint8_t kEndOfMoves = 0xFF;

// Every function of the controller access library: any of them may refuse.
const char* const kFunctions[] = {
    "MciGetChanNum", "MciCorvantaInitW", "MciClose", "MciSetTimeout", "MciResetBoxW", "MciGetMessage",
    "MciInsMessage", "CdCorvantaInitW", "CdClose", "CdSetNumCtrlModes", "CdSetNumCompensators", "CdSetNumCtrl",
    "CdSetNumInputChans", "CdSetNumOutputChan", "CdSetNumCalcConstants", "CdEventConnect", "CdInputEventConnect",
    "CdSetInputType", "CdSetInputNameW", "CdSetInputDimW", "CdSetInputLabelW", "CdSetInputStateValid",
    "CdSetInputEquation", "CdUnassignSensor", "CdGetInputOffsetZero", "CdSetInputOffsetZero", "CdInputAutoZero",
    "CdGetInputCurrentRange", "CdSetInputCurrentRange", "CdSetCalcConstNameW", "CdSetCalcConstDimW",
    "AioADReadAllPlusSgc", "AioConnectADChannel", "AioDisConnectADChannel", "AioEnableADChannel", "AioEnableADScan",
    "AioEventConnect", "AioSetADPolarity", "AioGetADPolarity", "AioSetADScale", "AioGetADScale", "AioSetADLimit",
    "AioResetADLimits", "AioSetADCal", "AioSetDACal", "AioDefineEquation", "AioSetCalculationMax",
    "AioSetCalculationMin", "AioSetConstant", "AioGetConstant", "AioGetProcessRate", "AioGetMaxProcessRate",
    "AioSetBusOut", "AioSetCtrlReg", "AioSetExternalInputState", "CondAllocate", "CondClose", "CondGetType",
    "CondDefType", "CondResetConditioner", "CondAddRange", "CondSetRange", "CondSetIntlk", "CondSetADRangeScale",
    "CondSetADPolarity", "CondSetSummingGain", "CondSetCoarseGain", "CondSetFineGain", "CondSetDeltaK",
    "CondSetExcitation", "CondSetXducerPolarity", "CondSetFilter", "CondSetACCalFactor", "CondSetACPhase",
    "CondSetACInput", "CondSetDCPreampGain", "CondSetDCShuntCal", "CondSetReadout", "SgcAllocate", "SgcClose",
    "SgcGetNumCtrlModes", "SgcFeedbackIntlkEvents", "SgcSetErrLimitEvents", "SgcGainConnectEvents",
    "SgcGetChanInUse", "SgcGetMode", "SgcResetAction", "SgcResetErrCheck", "HioConnectEvent", "HioHydOff",
    "HioSetHpsConfig", "HioSetHsmConfig", "HioPropValve", "PodConnectKeyEvent", "PodEvents", "PodGetHsm",
    "IlkResetSoftFail", "RtcSetRate", "RtcGetRate", "AcpGetType", "AcpGainDac", "AcpPhase", "XccInitialize",
    "HsdSetExternalInputState", "ExtIsLoadWasher", "ValGetType", "BufAllocate", "BufConnect", "BufGetData",
    "BufCount", "BufFlush", "BufClose", "DrpTimed", "DrpPeakValley", "DrpRunningMax", "DrpRunningMin",
    "DrpGetValue", "DrpStart", "DrpStop", "DrpReset", "DrpClose", "DrpConnectUnderPeakEvents", "DrpResetUnderPeaks",
    "PaneConnectEvent", "PaneWriteMessageW", "PaneWriteAttrAtFW", "PaneUpdate", "ProfReadStringW",
    "ProfWriteStringW", "ProfGetFileW", "MlWriteMessageW", "MlScreen", "MlFileW", "SnGetACSensors",
    "SnGetDCSensors", "SnGetRanges", "SnGetSensor", "SnFreeList", "SnExtGetSensors", "SnExtGetRanges",
    "SnExtGetSensor", "SnExtFreeList", "ListLength", "ListFindIth", "ListIteratorInit", "ListIteratorNext",
    "CalCreate", "CalRetrieveData", "CalGetADCal", "CalGetDACal", "CalGetOptDacStatus", "CalFree",
    "LpkStiffSetDataSetName", "LpkStiffGetDataSetDesc", "IntlCVLanguageStrW", "IntlConvDateTimeW",
    "SaGetUserConfigName", "FltCmp", "CdSetCtrlType", "CdSetCtrlNameW", "CdSetCtrlLabelW", "CdSetCtrlStateValid",
    "CdSetCtrlModeType", "CdSetCtrlModeNameW", "CdSetCtrlModeLabelW", "CdSetCtrlModeStateValid",
    "CdSetCtrlModeCmdSrc", "CdSetCtrlModeExtCmdSrc", "CdSetCtrlModeFdbk", "CdSetCtrlModeAddlFdbks",
    "CdSetCtrlCompType", "CdSetCtrlCompNameW", "CdSetCtrlCompStateValid", "CdSetOutputType", "CdSetOutputNameW",
    "CdSetOutputPrgmLabelW", "CdSetOutputStateValid", "AioEnableValve", "AioLimitEnable", "AioMapOutputs",
    "AioSetDAScale", "AioSetSgcCompType", "AioSetSgcCtrlType", "AioSetSgcEnabled", "AioSetSgcOptions",
    "SgcDefineMode", "SgcEnableSgc", "SgcErrorEnable", "SgcFeedbackIntlkValues", "SgcHold", "SgcModeSwitch",
    "SgcSetPidfGains", "SgcGetPidfGains", "SgcSetCascGains", "SgcGetCascGains", "SgcSetClcGains", "SgcGetClcGains",
    "SgcSetErrLimitValues", "SgcSetCompCRate", "SgcSetCompMax", "SgcSetMeanCRate", "SgcSetPacNorm",
    "SgcResetPacNorm", "SgcSetPodRateLimit", "SgcSetDepChans", "ValAcGain", "ValGetAcGain", "ValBalA", "ValGetBalA",
    "ValBalB", "ValGetBalB", "ValBalSel", "ValGetBalSel", "ValDitherAmp", "ValGetDitherAmp", "ValDitherFreq",
    "ValGetDitherFreq", "ValInnerLoopGain", "ValGetInnerLoopGain", "ValPhaseAdjust", "ValGetPhaseAdjust",
    "ValRateGain", "ValGetRateGain", "ValRateInput", "ValGetRateInput", "ValResetSel", "ValGetResetSel",
    "ValSpoolZero", "ValGetSpoolZero", "ValXducerPolarity", "ValGetXducerPolarity", "ValGetMasterOscFreq",
    "ValReadout", "ValValvePhase", "ValValveSelect", "ActSetType", "ActSetHoldParms", "ActSetRampParms",
    "ActSetRampTime", "ActGetFiredState", "HioInterlockState", "PodApc", "DrpSetUnderPeakValues",
    "DrpUnderPeakEnable", "PaneCreateW", "PaneDestroy", "PaneSetEnabled", "PaneSetFocus", "PaneSetKeyLabelW",
    "ATStartAutoTune", "ATStopAutoTune", "ATGetAutoTuneValues", "ATGetReturnValues",
};
constexpr int kFunctionCount = static_cast<int>(std::size(kFunctions));
// Refusals the controller gives (never a lost link: that ends the program by design).
const std::int16_t kStatuses[] = {KRM_BAD_HANDLE, KRM_BAD_ARGUMENT, KRM_NOT_FOUND,    KRM_NO_CARD,
                                  KRM_NO_SEGMENT_GEN, KRM_NO_RESPONSE, KRM_ZERO_REFUSED, KRM_FILE_NOT_FOUND};
constexpr int kStatusCount = static_cast<int>(std::size(kStatuses));

// The windows a move opens, by their place in the view root (File > Open and Save have
// moves of their own).
const int kWindows[] = {
    ShellSlots::SignalEdit,     ShellSlots::OutputSignalEdit, ShellSlots::CtrlChanEdit,    ShellSlots::CalcConstEdit,
    ShellSlots::ActionEdit,     ShellSlots::RSKPEdit,         ShellSlots::MeterEdit,       ShellSlots::ScopeEdit,
    ShellSlots::ToolBarEdit,    ShellSlots::SignalAdjust,     ShellSlots::CtrlChanAdjust,  ShellSlots::ErrDetAdjust,
    ShellSlots::AdjustUnderPeak, ShellSlots::ValveAdjust,     ShellSlots::SignalDisplay,   ShellSlots::DetectorDisplay,
    ShellSlots::MeterDisplay,   ShellSlots::ScopeDisplay,     ShellSlots::UpdateRate,      ShellSlots::Fault,
    ShellSlots::Debug,          ShellSlots::LPStiff,          ShellSlots::CtrlModeEdit,    ShellSlots::CompensatorAdjust,
    ShellSlots::FontSelect,     ShellSlots::ConfigPreview,
};

// ---- The station's folder: the files the operator opens and saves ----

std::filesystem::path stationFile(const std::string& name)
{
    return station->dir() / name;
}
std::filesystem::path workFile(const std::string& name)
{
    return station->dir() / "work" / name;
}
Text textOf(const std::filesystem::path& path)
{
    return Text::fromUtf8(path.string());
}
const char* modeName(int runMode)
{
    return runMode == KRMObject::RealController ? "3" : "1";
}

// What File > Open offers (in this order) and File > Save.
const std::vector<std::string> kOpenFiles = {"saved.cvc", "saved-2.cvc", "every-kind.cvc", "other-mode.cvc",
                                             "new.cvc",   "damaged.cvc", "missing.cvc"};
const std::vector<std::string> kSaveFiles = {"saved.cvc", "saved-2.cvc", "every-kind.cvc", "no-folder/saved.cvc",
                                             "report.txt"};
// Their places, for the seeds (a pick is the place + 1: 0 cancels).
int openPick(const std::string& name)
{
    return static_cast<int>(std::find(kOpenFiles.begin(), kOpenFiles.end(), name) - kOpenFiles.begin()) + 1;
}
int savePick(const std::string& name)
{
    return static_cast<int>(std::find(kSaveFiles.begin(), kSaveFiles.end(), name) - kSaveFiles.begin()) + 1;
}

// ---- The program ----

// A controller just switched on, in the run mode: the station's acceleration card in the
// slot the profile names.
void freshController(int runMode)
{
    krm_test::reset();
    krm_test::setProperty("AccelCard", {std::int32_t(14)}, {std::int32_t(1)});
    KRMObject::programRunMode = runMode;
}

std::unique_ptr<VTestClock> testClock;
std::string stationProfile;  // the profile the station starts every session with
bool processEnded = false;   // the program ended the process (a lost link)
bool refusalsInjected = false;

System* configuration()
{
    return app ? cvCast<System>(app->getModel()) : nullptr;
}
CorvantaViews* views()
{
    return app ? dynamic_cast<CorvantaViews*>(app->getViews()) : nullptr;
}

// The program handles what is queued: posted events, deferred deletions, and on the
// controller what its event thread brings from the station.
void letGo()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (KRMObject::programRunMode != KRMObject::RealController)
        return;
    // The event thread takes the station's messages one by one and posts each to the
    // program: every one raised so far is handled when a marker queued behind them
    // arrives (however long a loaded machine takes).
    if (System* system = configuration(); system && system->dispatch)
        controllerevents::awaitHandedOn(*system->dispatch);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The program started on `file` (none: a new configuration), as main starts it: a file
// that does not open is told and a new configuration is built; a new configuration that
// cannot be built stops the program.
void startProgram(const Text& file)
{
    app = new CorvantaAppClass();
    MStatus status;
    if (!file.isEmpty() && app->restoreApplication(file, &status) == 1) {
        letGo();
        return;
    }
    if (!file.isEmpty())
        status.display();
    if (app->newConfiguration(&status) != 1) {
        std::fprintf(stderr, "%s: no new configuration: %s\n", targetName, status.displayText().toUtf8().c_str());
        status.display();
        processEnded = true;
    }
    letGo();
}

// The program ends: its configuration released (windows, then the System), the
// application object gone.
void endProgram()
{
    if (!app)
        return;
    app->releaseConfiguration();
    delete app;
    app = nullptr;
    letGo();
}

// Tells a detail of the move under way (CORVANTA_FUZZ_TRACE).
void trace(const std::string& what)
{
    if (StatefulOperator::traced())
        std::fprintf(stderr, "  %s\n", what.c_str());
}

// A model's change as the window bound to it makes it: a refusal is shown in a box.
void asTheWindowDoes(int taken, const MStatus& status)
{
    if (!taken && !status.isOk())
        status.display();
}

// ---- What the moves reach of the configuration ----

template <class Fn> void forEachHeld(MutexGenList* list, Fn fn)
{
    for (int i = 0; list && i < list->getCount(); ++i)
        if (auto* holder = dynamic_cast<SlotHolder*>(list->getItemAt(i)))
            fn(cvCast<KRMSysObject>(list->getItemAt(i)), holder->getHeldObject());
}

// The slot holders with a type choice: inputs, channels with their mode slots, outputs,
// actions, meters.
std::vector<KRMSysObject*> holders(System& s)
{
    std::vector<KRMSysObject*> out;
    auto add = [&](KRMSysObject* holder, KRMSysObject*) { out.push_back(holder); };
    forEachHeld(s.inputHardwareList, add);
    forEachHeld(s.channelHardwareList, [&](KRMSysObject* holder, KRMSysObject* held) {
        out.push_back(holder);
        if (auto* channel = cvCast<ControlChannel>(held))
            forEachHeld(channel->modeSlots, add);
    });
    forEachHeld(s.outputHardwareList, add);
    forEachHeld(s.actionHardwareList, add);
    forEachHeld(s.meterHardwareList, add);
    return out;
}

OneOfList* typeChoiceOf(KRMSysObject* holder)
{
    if (auto* h = cvCast<SystemInputSignal>(holder))
        return &h->getTypeList();
    if (auto* h = cvCast<SystemControlChannel>(holder))
        return &h->getTypeChoice();
    if (auto* h = cvCast<SystemControlMode>(holder))
        return &h->getTypeChoice();
    if (auto* h = cvCast<SystemOutputSignal>(holder))
        return &h->getTypeList();
    if (auto* h = cvCast<SystemAction>(holder))
        return &h->getTypeList();
    if (auto* h = cvCast<SystemMeter>(holder))
        return &h->getTypeList();
    return nullptr;
}

void addDetectorChoices(std::vector<OneOfList*>& out, KRMSysObject* object)
{
    if (auto* detector = cvCast<Detector>(object))
        out.push_back(&detector->getActionChoice());
    if (auto* limit = cvCast<LimitDetector>(object))
        out.push_back(&limit->getLowerActionChoice());
    if (auto* error = cvCast<ErrorDetector>(object))
        out.push_back(&error->getMaxActionChoice());
    if (auto* under = cvCast<UnderPeakDetector>(object))
        out.push_back(&under->getInputChoice());
}

// Every choice the windows bind, in a fixed order.
std::vector<OneOfList*> choicesOf(System& s)
{
    std::vector<OneOfList*> out;
    for (KRMSysObject* holder : holders(s))
        if (OneOfList* type = typeChoiceOf(holder))
            out.push_back(type);
    forEachHeld(s.inputHardwareList, [&](KRMSysObject*, KRMSysObject* held) {
        if (auto* signal = cvCast<Signal>(held)) {
            out.push_back(&signal->dimensionList);
            out.push_back(&signal->unitList);
        }
        if (auto* sensorInput = cvCast<SensorInputSignal>(held))
            if (OneOfList* sensors = sensorInput->getSensorList())
                out.push_back(sensors);
    });
    forEachHeld(s.channelHardwareList, [&](KRMSysObject*, KRMSysObject* held) {
        auto* channel = cvCast<ControlChannel>(held);
        if (!channel)
            return;
        out.push_back(&channel->currentModeChoice);
        out.push_back(&channel->podModeChoice);
        out.push_back(&channel->driveTypeChoice);
        if (auto* controller = cvCast<ControllerCtrlChan>(channel))
            out.push_back(&controller->autoTuneModeChoice);
        addDetectorChoices(out, channel->errorDetector);
        addDetectorChoices(out, channel->underPeakDetector);
        forEachHeld(channel->modeSlots, [&](KRMSysObject*, KRMSysObject* heldMode) {
            auto* mode = cvCast<ControlMode>(heldMode);
            if (!mode)
                return;
            out.push_back(&mode->commandSourceChoice);
            out.push_back(&mode->feedbackChoice);
            out.push_back(&mode->externalSourceChoice);
            if (auto* casc = cvCast<CASC>(mode))
                out.push_back(casc->getInnerFeedbackList());
            if (auto* clc = cvCast<CLC>(mode))
                out.push_back(&clc->getLimitChannelList());
        });
    });
    forEachHeld(s.outputHardwareList, [&](KRMSysObject*, KRMSysObject* held) {
        if (auto* readout = cvCast<Readout>(held))
            out.push_back(&readout->signalChoice);
        if (auto* bus = cvCast<AnalogBus>(held)) {
            out.push_back(bus->getDeviceList());
            out.push_back(bus->getSignalList());
        }
    });
    forEachHeld(s.actionHardwareList, [&](KRMSysObject*, KRMSysObject* held) {
        if (auto* action = cvCast<ChannelModeAction>(held)) {
            out.push_back(&action->getChannelChoice());
            out.push_back(&action->getModeChoice());
        }
    });
    forEachHeld(s.meterHardwareList, [&](KRMSysObject*, KRMSysObject* held) {
        if (auto* meter = cvCast<Meter>(held))
            out.push_back(&meter->signalList);
    });
    for (int i = 0; s.limitDetectorList && i < s.limitDetectorList->getCount(); ++i)
        addDetectorChoices(out, cvCast<KRMSysObject>(s.limitDetectorList->getItemAt(i)));
    for (int i = 0; s.scopeList && i < s.scopeList->getCount(); ++i)
        if (auto* scope = cvCast<CvScope>(s.scopeList->getItemAt(i)))
            for (int c = 0; ScopeChannel* channel = scope->channelAt(c); ++c)
                out.push_back(&channel->signalList);
    out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
    return out;
}

// Every name the windows let the operator type (and the calculated inputs' equations).
std::vector<TextParm*> textsOf(System& s)
{
    std::vector<TextParm*> out;
    auto add = [&](KRMSysObject*, KRMSysObject* held) {
        if (!held)
            return;
        out.push_back(&held->getNameParm());
        if (auto* calc = cvCast<CalculatedInput>(held))
            out.push_back(&calc->equationParm);
    };
    forEachHeld(s.inputHardwareList, add);
    forEachHeld(s.constantHardwareList, add);
    forEachHeld(s.channelHardwareList, [&](KRMSysObject* holder, KRMSysObject* held) {
        add(holder, held);
        if (auto* channel = cvCast<ControlChannel>(held))
            forEachHeld(channel->modeSlots, add);
    });
    forEachHeld(s.outputHardwareList, add);
    forEachHeld(s.actionHardwareList, add);
    forEachHeld(s.meterHardwareList, add);
    return out;
}

// The windows open now: the main window first, then the window managers' by their place.
std::vector<QWidget*> openWindows()
{
    std::vector<QWidget*> out;
    CorvantaViews* root = views();
    if (!root)
        return out;
    if (QWidget* main = root->getMainWindow())
        out.push_back(main);
    for (int i = 0; i < ShellSlots::Count; ++i)
        if (ViewManager* m = root->viewModelAt(i); m && m->getWindow() && m->getWindow()->isVisible())
            out.push_back(m->getWindow());
    return out;
}

// The enabled menu items of a window (those that run something), in menu order.
std::vector<VMenuItem*> menuItemsOf(QWidget* window)
{
    std::vector<VMenuItem*> out;
    // The menus hold Qt's own actions too (a menu's title): only the program's items count.
    for (QAction* action : window->findChildren<QAction*>())
        if (auto* item = dynamic_cast<VMenuItem*>(action); item && item->isItemEnabled() && !item->menu())
            out.push_back(item);
    return out;
}

// Chooses the main window's item of the window manager at `place` (or presses its key).
void chooseManager(int place)
{
    CorvantaViews* root = views();
    ViewManager* m = root ? root->viewModelAt(place) : nullptr;
    if (!m)
        return;
    trace(m->getCaption().toUtf8());
    if (VMenuItem* item = m->getMenuItem()) {
        if (item->isItemEnabled())
            item->trigger();
    } else if (m->getKeyCode()) {
        m->showWindow();
    }
}

// File > Exit.
void chooseExit()
{
    CorvantaViews* root = views();
    QWidget* main = root ? root->getMainWindow() : nullptr;
    if (!main)
        return;
    const Text exitLabel = Text::resource(2505);
    for (QAction* action : main->findChildren<QAction*>())
        if (auto* item = dynamic_cast<VMenuItem*>(action); item && item->label() == exitLabel && item->isItemEnabled()) {
            item->trigger();
            return;
        }
}

// ---- The moves ----

void changeSlotType(System& s)
{
    const std::vector<KRMSysObject*> all = holders(s);
    KRMSysObject* holder = all.empty() ? nullptr : all[static_cast<std::size_t>(moves().pick(static_cast<int>(all.size())))];
    OneOfList* type = holder ? typeChoiceOf(holder) : nullptr;
    const int entry = moves().pick(type ? type->getCount() : 0);
    if (!type || type->getCount() == 0 || type->isLocked())
        return;
    if (StatefulOperator::traced()) {
        const KRMSysObject* held = dynamic_cast<SlotHolder*>(holder)->getHeldObject();
        trace((held ? held->getTag().toUtf8() : std::string("(none)")) + " to " + type->getItemNameAt(entry).toUtf8());
    }
    MStatus status;
    asTheWindowDoes(type->setSelectedIndex(entry, &status), status);
}

void pickChoice(System& s)
{
    const std::vector<OneOfList*> all = choicesOf(s);
    OneOfList* choice = all.empty() ? nullptr : all[static_cast<std::size_t>(moves().pick(static_cast<int>(all.size())))];
    const int entry = moves().pick(choice ? choice->getCount() : 0);
    if (!choice || choice->getCount() == 0 || choice->isLocked())
        return;
    trace(choice->getParmName().toUtf8() + " " + choice->getItemNameAt(entry).toUtf8());
    MStatus status;
    asTheWindowDoes(choice->setSelectedIndex(entry, &status), status);
}

void typeText(System& s)
{
    const std::vector<TextParm*> all = textsOf(s);
    TextParm* text = all.empty() ? nullptr : all[static_cast<std::size_t>(moves().pick(static_cast<int>(all.size())))];
    const std::vector<Text>& texts = StatefulOperator::typedTexts();
    const Text& typed = texts[static_cast<std::size_t>(moves().pick(static_cast<int>(texts.size())))];
    if (!text || text->isLocked())
        return;
    trace(text->gets().toUtf8() + " -> " + typed.toUtf8());
    MStatus status;
    asTheWindowDoes(text->puts(typed, &status), status);
}

QWidget* pickOpenWindow()
{
    const std::vector<QWidget*> open = openWindows();
    const int at = moves().pick(static_cast<int>(open.size()));
    return open.empty() ? nullptr : open[static_cast<std::size_t>(at)];
}

void chooseWindowMenu()
{
    QWidget* window = pickOpenWindow();
    const std::vector<VMenuItem*> items = window ? menuItemsOf(window) : std::vector<VMenuItem*>();
    const int at = moves().pick(static_cast<int>(items.size()));
    if (items.empty())
        return;
    trace(window->windowTitle().toStdString() + ": " + items[static_cast<std::size_t>(at)]->label().toUtf8());
    items[static_cast<std::size_t>(at)]->trigger();
}

void closeWindow()
{
    // The main window's close is File > Exit's: it has a move of its own.
    const std::vector<QWidget*> open = openWindows();
    const int at = moves().pick(static_cast<int>(open.size()));
    if (open.size() < 2 || at == 0)
        return;
    trace(open[static_cast<std::size_t>(at)]->windowTitle().toStdString());
    open[static_cast<std::size_t>(at)]->close();
}

void saveThroughMenu()
{
    answers().queue(moves().next());
    chooseManager(ShellSlots::FileSave);
}

void openThroughMenu()
{
    const std::uint8_t file = moves().next();
    const std::uint8_t saveAnswer = moves().next();
    answers().queue(file);
    if (app && app->isChanged())
        answers().queue(saveAnswer);
    chooseManager(ShellSlots::FileOpen);
}

void exitThroughMenu()
{
    const std::uint8_t hydraulicsAnswer = moves().next();
    const std::uint8_t saveAnswer = moves().next();
    const std::uint8_t file = moves().next();
    System* s = configuration();
    if (s && s->hpsState != System::HpsOff)
        answers().queue(hydraulicsAnswer);
    if (app && app->isChanged()) {
        answers().queue(saveAnswer);
        answers().queue(file);
    }
    chooseExit();
}

// After File > Exit the program starts again: on the file saved, on the configuration of
// every kind, or on a new configuration.
void startAgain()
{
    const int start = moves().pick(3);
    endProgram();
    const std::filesystem::path saved = workFile("saved.cvc");
    const std::filesystem::path file = start == 0 ? workFile("every-kind.cvc") : saved;
    startProgram(start == 2 || !std::filesystem::exists(file) ? Text() : textOf(file));
}

void actAtStation()
{
    StationControls* stand = StationControls::simulated();
    const int action = moves().pick(15);
    const int channel = moves().pick(2) + 1;
    const int value = moves().pick(3);
    if (!stand)
        return;
    static const double levels[] = {0.0, 5.0, -50.0};
    switch (action) {
    case 0: stand->setHydraulicsOn(true); break;
    case 1: stand->setHydraulicsOn(false); break;
    case 2: stand->setPump(value); break;
    case 3: stand->setManifold(channel, value); break;
    case 4: stand->emergencyStop(); break;
    case 5: stand->resetInterlocks(); break;
    case 6: stand->resetDetectors(); break;
    case 7: stand->pressRunKey(static_cast<StationControls::RunKey>(value)); break;
    case 8: stand->pressChannelKey(channel, value % 2 + 1); break;
    case 9: stand->setPodControl(channel, value != 0); break;
    case 10: stand->pressPodRelease(); break;
    case 11: {
        const std::vector<StationControls::Pane> panes = stand->panes();
        if (!panes.empty())
            stand->pressSoftKey(panes[static_cast<std::size_t>(channel - 1) % panes.size()].id, value);
        break;
    }
    case 12: stand->startLevel(channel, levels[value]); break;
    case 13: stand->startCycle(channel, static_cast<StationControls::Shape>(value), 1.0 + value, 0.5 + value); break;
    default: stand->stopCommand(channel); break;
    }
}

void injectRefusal()
{
    const char* function = kFunctions[moves().pick(kFunctionCount)];
    const std::int16_t status = kStatuses[moves().pick(kStatusCount)];
    const bool everyCall = moves().pick(2) == 1;
    trace(std::string(function) + " " + std::to_string(status) + (everyCall ? " every call" : " once"));
    krm_test::injectStatus(function, status, everyCall);
    refusalsInjected = true;
}

void letTimePass()
{
    static const int spans[] = {50, 500, 1000, 3000};
    testClock->advance(spans[moves().pick(4)]);
}

// The configuration saved and opened again, twice: the second time reads back the same
// bytes as the first (a part the first read reset is saved as the read left it).
void roundTrip()
{
    System* s = configuration();
    // Only while the program would open a file (the stand still, no test running) and
    // the controller answers as it always does.
    if (!s || refusalsInjected || s->hpsState != System::HpsOff || s->runningTestCount > 0 ||
        s->runState != System::RunStop)
        return;
    std::string read[2];
    for (std::string& bytes : read) {
        const Text file = textOf(workFile("round-trip.cvc"));
        MStatus status;
        if (app->archiveApplication(file, &status) != 1) {
            std::fprintf(stderr, "%s\n", status.displayText().toUtf8().c_str());
            broken("the configuration on screen cannot be saved while the controller refuses nothing");
        }
        if (app->restoreApplication(file, &status) != 1) {
            std::fprintf(stderr, "%s\n", status.displayText().toUtf8().c_str());
            broken("a file the program saved does not open while the controller refuses nothing");
        }
        letGo();
        bytes = modelBytes();
    }
    if (read[0] != read[1]) {
        std::ofstream("read-first", std::ios::binary) << read[0];
        std::ofstream("read-again", std::ios::binary) << read[1];
        broken("a saved configuration read back changes again at its next save and open");
    }
}

const char* const kMoveNames[] = {"SlotType",     "Choose",    "Rename",      "OpenWindow", "WorkWindow",
                                  "WindowMenu",   "CloseWindow", "FileSave",  "FileOpen",   "PrintPreview",
                                  "Exit",         "Station",   "Refuse",      "ClearRefusals", "TimePasses",
                                  "RoundTrip"};
static_assert(std::size(kMoveNames) == MoveCount);

void makeMove(int move)
{
    if (StatefulOperator::traced())
        std::fprintf(stderr, "%s\n", kMoveNames[move]);
    System* s = configuration();
    switch (move) {
    case SlotType:
        if (s)
            changeSlotType(*s);
        break;
    case Choose:
        if (s)
            pickChoice(*s);
        break;
    case Rename:
        if (s)
            typeText(*s);
        break;
    case OpenWindow: chooseManager(kWindows[moves().pick(static_cast<int>(std::size(kWindows)))]); break;
    case WorkWindow:
        if (QWidget* window = pickOpenWindow()) {
            trace(window->windowTitle().toStdString());
            StatefulOperator::actOn(window, moves());
        }
        break;
    case WindowMenu: chooseWindowMenu(); break;
    case CloseWindow: closeWindow(); break;
    case FileSave: saveThroughMenu(); break;
    case FileOpen: openThroughMenu(); break;
    case PrintPreview: chooseManager(ShellSlots::ConfigPreview); break;
    case Exit: exitThroughMenu(); break;
    case Station: actAtStation(); break;
    case Refuse: injectRefusal(); break;
    case ClearRefusals:
        krm_test::clearInjections();
        refusalsInjected = false;
        break;
    case TimePasses: letTimePass(); break;
    case RoundTrip: roundTrip(); break;
    default: break;
    }
    letGo();
    answers().clearQueue();
}

// ---- The session of one input ----

// The files of the station's folder as the operator finds them at the start: the
// configurations made as the target started, the damaged copy, no file saved yet.
void prepareFolder(int runMode)
{
    // The profile as the station was set up (the program writes its keys: the file name,
    // the font chosen).
    std::ofstream(stationFile("corvanta.ini"), std::ios::binary | std::ios::trunc) << stationProfile;
    std::error_code ec;
    std::filesystem::remove_all(station->dir() / "work", ec);
    std::filesystem::create_directories(station->dir() / "work");
    const int other = runMode == KRMObject::RealController ? KRMObject::TotalSim : KRMObject::RealController;
    std::filesystem::copy_file(stationFile(std::string("every-kind-") + modeName(runMode) + ".cvc"),
                               workFile("every-kind.cvc"));
    std::filesystem::copy_file(stationFile(std::string("every-kind-") + modeName(other) + ".cvc"),
                               workFile("other-mode.cvc"));
    std::filesystem::copy_file(stationFile(std::string("new-") + modeName(runMode) + ".cvc"), workFile("new.cvc"));
    std::filesystem::copy_file(stationFile("damaged.cvc"), workFile("damaged.cvc"));
}

void runSession(const std::uint8_t* data, std::size_t size)
{
    StatefulOperator::startInput(data, size, kEndOfMoves);
    const int runMode = moves().pick(2) == 1 ? KRMObject::RealController : KRMObject::TotalSim;
    prepareFolder(runMode);
    freshController(runMode);
    processEnded = false;
    refusalsInjected = false;
    StatefulOperator::Modals answering;
    for (const std::string& name : kOpenFiles)
        answering.openFiles.push_back(textOf(workFile(name)));
    for (const std::string& name : kSaveFiles)
        answering.saveFiles.push_back(textOf(workFile(name)));
    answering.printFile = textOf(workFile("printed.pdf"));

    startProgram(textOf(workFile("every-kind.cvc")));
    if (!configuration())
        broken("the program does not start on the configuration of every kind");
    constexpr int kMostMoves = 64;
    for (int n = 0; n < kMostMoves && !moves().usedUp() && !processEnded; ++n) {
        makeMove(moves().next() % MoveCount);
        if (processEnded)
            break;
        if (app && app->isQuitRequested())
            startAgain();
    }
    endProgram();
    krm_test::clearInjections();
}

// ---- Set-up and seeds ----

void makeStartFiles()
{
    for (int runMode : {KRMObject::TotalSim, KRMObject::RealController}) {
        freshController(runMode);
        CountingModals answering;
        startProgram(Text());
        System* s = configuration();
        if (!s)
            broken("no new configuration");
        MStatus status;
        if (app->archiveApplication(textOf(stationFile(std::string("new-") + modeName(runMode) + ".cvc")), &status) != 1)
            broken("a new configuration cannot be saved");
        populateEveryKind(*s);
        // Auto-tuned gains accepted for the first mode of each channel.
        forEachHeld(s->channelHardwareList, [&](KRMSysObject*, KRMSysObject* held) {
            auto* channel = cvCast<ControllerCtrlChan>(held);
            auto* slot = channel ? cvCast<SystemControlMode>(channel->modeSlots->getItemAt(0)) : nullptr;
            if (slot)
                channel->setDefaultAutoTuneMode(slot->getHeldMode(), &status);
        });
        // The editors of channels and modes open, as the operator left them.
        chooseManager(ShellSlots::CtrlChanEdit);
        chooseManager(ShellSlots::CtrlModeEdit);
        letGo();
        if (app->archiveApplication(textOf(stationFile(std::string("every-kind-") + modeName(runMode) + ".cvc")),
                                    &status) != 1)
            broken("the configuration of every kind cannot be saved");
        endProgram();
    }
    // A file damaged in its middle (its checksum refuses it).
    std::ifstream in(stationFile("every-kind-1.cvc"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5a);
    std::ofstream(stationFile("damaged.cvc"), std::ios::binary) << bytes;
    krm_test::reset();
}

void setUp()
{
    // The station of the other targets, wired on the controller as the configuration of
    // every kind uses it: the load cell of channel 1 on input 2 (a DC card there), the
    // displacement of channel 2 on input 5.
    stationProfile = profileText() + "[Test_Stand_Channel_1]\nDisplacement_Input=1\nForce_Input=2\n"
                                     "[Test_Stand_Channel_2]\nDisplacement_Input=5\nForce_Input=4\n";
    startStation("stateful_fuzz", stationProfile);
    CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* a, System* s) -> ApplicationViewManager* {
        return new CorvantaViews(a, s);
    });
    // A lost link ends the process (by design): the session ends there.
    CorvantaAppClass::setProcessExit([](int) { processEnded = true; });
    // The program's timers and the stand run on a clock that only the moves advance.
    krm_test::useSteppedTime(true);
    testClock = std::make_unique<VTestClock>();
    testClock->follow([](std::int64_t milliseconds) { krm_test::stepTime(static_cast<double>(milliseconds) / 1000.0); });
    makeStartFiles();
}

// A session spelled out for the seeds: the run mode, then moves and their picks; the
// answers after the end of the moves.
struct Session
{
    explicit Session(int runMode) { bytes.push_back(runMode == KRMObject::RealController ? 1 : 0); }
    Session& move(Move m, const std::vector<int>& picks = {})
    {
        bytes.push_back(static_cast<char>(m));
        for (int pick : picks)
            bytes.push_back(static_cast<char>(pick));
        return *this;
    }
    Session& answer(const std::vector<int>& picks)
    {
        if (!ended) {
            bytes.push_back(static_cast<char>(kEndOfMoves));
            ended = true;
        }
        for (int pick : picks)
            bytes.push_back(static_cast<char>(pick));
        return *this;
    }
    std::string bytes;
    bool ended = false;
};

int functionPick(const char* name)
{
    for (int i = 0; i < kFunctionCount; ++i)
        if (std::string(kFunctions[i]) == name)
            return i;
    broken("no such function");
}

// The place of the first mode slot of the first channel among the holders.
int firstModeSlot(int runMode)
{
    freshController(runMode);
    CountingModals answering;
    startProgram(textOf(stationFile(std::string("every-kind-") + modeName(runMode) + ".cvc")));
    int place = -1;
    if (System* s = configuration()) {
        const std::vector<KRMSysObject*> all = holders(*s);
        for (std::size_t i = 0; i < all.size() && place < 0; ++i)
            if (cvCast<SystemControlMode>(all[i]))
                place = static_cast<int>(i);
    }
    endProgram();
    if (place < 0 || place > 250)
        broken("no mode slot among the first holders");
    return place;
}

void writeSeeds(const char* folder)
{
    constexpr int kSim = KRMObject::TotalSim;
    constexpr int kController = KRMObject::RealController;
    constexpr int kNone = 0;                 // the first entry of a type choice
    constexpr int kNo = 2;                   // of Cancel, Yes, No
    const int simMode = firstModeSlot(kSim);
    const int controllerMode = firstModeSlot(kController);
    const auto refuse = [](const char* function, int every) {
        return std::vector<int>{functionPick(function), 1, every};
    };
    std::vector<std::pair<std::string, std::string>> seeds;
    auto add = [&](const std::string& name, const Session& session) { seeds.emplace_back(name, session.bytes); };

    // The auto-tuning mode typed to None, then File > Save and File > Open of the file.
    for (int runMode : {kSim, kController})
        add(std::string("auto-tuning-mode-typed-to-None-then-saved-and-opened-mode-") + modeName(runMode),
            Session(runMode)
                .move(SlotType, {runMode == kSim ? simMode : controllerMode, kNone})
                .move(FileSave, {savePick("saved.cvc")})
                .move(FileOpen, {openPick("saved.cvc"), kNo}));
    // A mode whose definition the controller refuses is reset after File > Open; then
    // saved and opened.
    for (const char* function : {"SgcDefineMode", "SgcSetDepChans", "SgcSetErrLimitValues", "SgcAllocate"})
        add(std::string("mode-reset-after-open-refused-") + function + "-then-saved",
            Session(kController)
                .move(Refuse, refuse(function, 1))
                .move(FileOpen, {openPick("every-kind.cvc"), kNo})
                .move(ClearRefusals)
                .move(FileSave, {savePick("saved.cvc")})
                .move(FileOpen, {openPick("saved.cvc"), kNo})
                .move(PrintPreview));
    // An input reset after File > Open: the CLC mode's feedback is that input.
    for (const char* function : {"MciGetChanNum", "AioSetADLimit", "AioLimitEnable"})
        add(std::string("input-reset-after-open-refused-") + function + "-under-a-CLC-mode",
            Session(kController)
                .move(Refuse, refuse(function, 1))
                .move(FileOpen, {openPick("every-kind.cvc"), kNo})
                .move(ClearRefusals)
                .move(FileSave, {savePick("saved.cvc")})
                .move(PrintPreview));
    // The event thread's end message refused at File > Open, then another File > Open.
    add("end-message-refused-then-opened-again",
        Session(kController)
            .move(Refuse, refuse("MciInsMessage", 0))
            .move(FileOpen, {openPick("every-kind.cvc"), kNo})
            .move(FileOpen, {openPick("new.cvc"), kNo})
            .move(FileOpen, {openPick("every-kind.cvc"), kNo}));
    // Sessions of every kind of move, to start from.
    for (int runMode : {kSim, kController}) {
        add(std::string("windows-worked-mode-") + modeName(runMode),
            Session(runMode)
                .move(OpenWindow, {0})
                .move(WorkWindow, {1, 3, 1})
                .move(OpenWindow, {22})
                .move(WorkWindow, {2, 5, 0})
                .move(OpenWindow, {16})
                .move(TimePasses, {2})
                .move(PrintPreview)
                .move(WindowMenu, {4, 0})
                .move(CloseWindow, {1})
                .move(RoundTrip)
                .answer({1, 1, 0}));
        add(std::string("choices-renames-and-exit-mode-") + modeName(runMode),
            Session(runMode)
                .move(Choose, {40, 1})
                .move(Rename, {3, 1})
                .move(SlotType, {2, 0})
                .move(SlotType, {2, 1})
                .move(Station, {0, 0, 0})
                .move(TimePasses, {3})
                .move(Station, {12, 0, 1})
                .move(TimePasses, {2})
                .move(Station, {14, 0, 0})
                .move(Station, {1, 0, 0})
                .move(Exit, {1, 2, 1, 0})
                .move(RoundTrip));
        add(std::string("open-every-file-mode-") + modeName(runMode),
            Session(runMode)
                .move(FileOpen, {openPick("other-mode.cvc"), kNo})
                .move(FileOpen, {openPick("damaged.cvc"), kNo})
                .move(FileOpen, {openPick("new.cvc"), kNo})
                .move(FileSave, {savePick("saved-2.cvc")})
                .move(FileOpen, {openPick("saved-2.cvc"), kNo})
                .answer({0, 0, 0}));
    }
    for (const auto& [name, bytes] : seeds)
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setUp();
    if (const char* folder = std::getenv("CORVANTA_FUZZ_WRITE_SEEDS")) {
        writeSeeds(folder);
        std::_Exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    runSession(data, size);
    return 0;
}
