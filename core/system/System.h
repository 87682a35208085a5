#pragma once
// System: the whole configuration. The hardware counts, the system states with
// their callback lists (run state, pump state, hydraulics, pod control, running
// tests, lost links), the fault list, the update rate, the owned Firmware,
// LoadPathStiffness, SystemDispatch and start-up progress window, and the 26 named
// object lists through which every other part of the program finds the
// configuration's objects. Model objects hold a pointer to their System and read
// its fields directly.
//
// There is one current System; all of its operations run on the GUI thread.

#include "core/objects/KRMObject.h"
#include "core/system/LatchedTrip.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/Text.h"
#include "platform/parameters/Trigger.h"

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

class CtrlChanVTGenList;
class CtrlerVGenList;
class Firmware;
class HardwareSlot;
class InitWindow;
class InpSigVTGenList;
class KRMSysObject;
class KRMValidObject;
class LoadPathStiffness;
class MeterVTGenList;
class MutexGenList;
class OrdSysGenList;
class PaneVTGenList;
class SysGenList;
class SysPlusGenList;
class SystemDispatch;
class ValidFullGenList;
class ValidGenList;
class ValidPlusGenList;
class ValidTimerGenList;

class System : public KRMObject
{
    CV_CLASS(System)
public:
    using StateCB = Callback1Ptr<int, long>;
    using EventCB = Callback1Ptr<int, int>;

    // Run states and pump (HPS) states.
    enum : long { RunStop = 0, RunHold = 1, RunRun = 2 };
    enum : long { HpsOff = 0, HpsLow = 1, HpsHigh = 2 };
    // Polling periods of the input and pane lists.
    static constexpr long kRefreshPeriod = 1000;
    static constexpr long kPodStopRefreshPeriod = 500;
    // The controller's clock, to which every rate is quantised.
    static constexpr double kControllerClock = 5000000.0;

    System();
    ~System() override;

    // ---- Lists ----
    // Makes the 26 lists, empty and unnamed (their names come with the build or the
    // file); deleteLists deletes those that exist and clears their pointers.
    void createLists();
    void deleteLists();

    // Profile settings read at construction; 1 when every tested read succeeded.
    int readProfileSettings();

    // ---- Registration with the watching lists ----
    void registerConstant(KRMSysObject* constant);
    void registerSignal(KRMValidObject* signal);
    void registerInputSignal(KRMValidObject* input);
    void registerOutputSignal(KRMValidObject* output);
    void registerAnalogOutput(KRMSysObject* source);
    void registerAction(KRMValidObject* action);
    void registerLimitDetector(KRMSysObject* detector);
    void registerChannelDetector(KRMSysObject* detector);
    void registerControlChannel(KRMValidObject* channel);
    void registerMeter(KRMValidObject* meter);
    void registerScope(KRMValidObject* scope);
    void registerPaneItem(KRMValidObject* item);
    void registerPane(KRMValidObject* pane);

    // ---- Look-ups (none when nothing matches) ----
    KRMSysObject* findConstantNamed(const Text& name) const;
    KRMSysObject* findConstantByNumber(short number) const;
    KRMValidObject* findSignalNamed(const Text& name) const;
    // By input number (the slot index).
    KRMValidObject* findSignalByChannel(short number) const;
    // By controller channel number.
    KRMValidObject* findSignalByNumber(short number) const;
    KRMValidObject* getUndefinedInputSignal() const { return undefinedInputSignal; }

    // ---- Name checks: 1 with the message in status when the name is taken ----
    // Inputs and calculation constants share one name space; "Time" is reserved;
    // letter case does not count; the object numbered exceptNumber is not asked.
    int isInputNameUsed(short exceptNumber, const Text& name, MStatus* status);
    int isConstantNameUsed(short exceptNumber, const Text& name, MStatus* status);
    int isOutputNameUsed(short exceptNumber, const Text& name, MStatus* status);
    int isActionNameUsed(short exceptNumber, const Text& name, MStatus* status);
    int isControlChannelNameUsed(short exceptNumber, const Text& name, MStatus* status);

    // ---- Removal of used entries from a choice list ----
    void removeUsedSignalLabels(GenList& choices, const Text& dimensionName, const Text& keep);
    void removeUsedSensorNames(GenList& choices, KRMValidObject* sensorInput);
    void removeUsedProgramLabels(GenList& choices, const Text& keep);
    void removeUsedBusSources(GenList& choices, short exceptNumber);
    void removeUsedChannelLabels(GenList& choices, const Text& keep);

    // ---- System states ----
    int conRunStateCB(const Callback& cb);
    int disconRunStateCB(const Callback& cb);
    int conHpsStateCB(const Callback& cb);
    int disconHpsStateCB(const Callback& cb);
    int conHydraulicsOnCB(const Callback& cb);
    int disconHydraulicsOnCB(const Callback& cb);
    int conPodControlCB(const Callback& cb);
    int disconPodControlCB(const Callback& cb);
    int conTestsRunningCB(const Callback& cb);
    int disconTestsRunningCB(const Callback& cb);
    int conControllerLostCB(const Callback& cb);
    int disconControllerLostCB(const Callback& cb);
    int conObjMgrLostCB(const Callback& cb);
    int disconObjMgrLostCB(const Callback& cb);
    // Holders of pointers to the objects of other slots (a channel's interlock action)
    // follow a replaced slot object here: called with the old object and the new one.
    using SlotObjectCB = Callback2Ptr<int, KRMSysObject*, KRMSysObject*>;
    int conSlotObjectCB(const Callback& cb);
    int disconSlotObjectCB(const Callback& cb);
    // A slot holder put `now` in place of `old` (the old one still exists): the fixed
    // actions follow, then every callback of the list above.
    void followSlotObject(KRMSysObject* old, KRMSysObject* now);

    void notifyRunState(long state);
    void notifyHpsState(long state);
    void notifyHydraulicsOn(long on);
    void notifyPodControl(long active);
    void notifyTestsRunning(long running);

    void buildRunStateChoices();
    // The program state the main window shows: Run while a test application drives
    // the stand (on the controller, with its hydraulics on), else the run state the
    // keys set.
    void showRunState();
    void buildHpsStateChoices();
    void freeRunStateChoices();
    void freeHpsStateChoices();

    // Controller event handlers.
    int onRunStateEvent(int eventId);
    int onHpsStateEvent(int eventId);
    int onHydraulicsEvent(int eventId);
    int onPodControlEvent(int eventId);
    int onTestApplicationEvent(int eventId);
    int onInterlockEvent(int eventId);
    int onResetEvent(int eventId);

    // The interlocks the controller holds latched are named in the fault list, and
    // those it holds clear leave it (run mode 3; an interlock the controller does not
    // answer about stays as it is listed): the emergency stop and the controller
    // interlock a detector's action latches.
    void showHeldInterlocks();
    // A configuration read or built over the station as it stands (at the program's
    // start too, when there is none before it) names what the controller holds: the
    // trips of the configuration it replaces (adoptTrips, `origin` naming it) and the
    // latched interlocks (showHeldInterlocks).
    void takeOverStation(const System* previous, const Text& origin);

    // The detector sides the controller holds tripped, as the fault list shows them:
    // this configuration's detectors' and those taken over (adoptTrips).
    std::vector<LatchedTrip> latchedTrips() const;
    // A configuration read or built while the one it replaces has detectors tripped
    // keeps those trips latched: their texts join the fault list and stay there, as
    // the trips stay on the controller, until the operator's detector reset arms
    // them again. A trip whose signal or channel this configuration does not define
    // is named with `origin`, the configuration it came from.
    void adoptTrips(const std::vector<LatchedTrip>& trips, const Text& origin = Text());

    // The controller was reset for another configuration and could not be set up again
    // for this one: none of its control channels runs there, and each shows undefined
    // (a read of the configuration saved defines them again). The number of channels
    // that were defined.
    int showNothingRunning();

    // A lost link is announced once: window updates go off and the list fires.
    void setControllerLost(long lost);
    void setObjMgrLost(long lost);
    // Whether a controller library status means a lost link: 1054 the controller box,
    // 1002, 1008 and 1017 the object manager.
    static bool isLinkLostStatus(int16_t status);
    // Announces the lost link a status means; 1 when it meant one, else 0 (nothing).
    int reportLinkStatus(int16_t status);

    // Switches the polling of the four timer lists on or off.
    void enableWindowUpdates(long on);
    // 500 ms for the input and pane lists while stopped under pod control, else 1000.
    void updateRefreshPeriod();

    // Starts and stops the controller events and the System's own handlers.
    int initSystemEvents(MStatus* status);
    int stopSystemEvents();

    // ---- Update rate ----
    void connectRateCallbacks();
    int getUpdateRateCB(float* out, MStatus* status);
    int setUpdateRateCB(float value, MStatus* status);
    int setMaxRateCB(float value, MStatus* status);
    int applyMaxRateCB(Trigger& trigger, MStatus* status);
    void updateRateLock();
    int checkUpdateRate();
    // The highest rate the controller's 5 MHz clock gives at or below `rate`.
    static long quantiseRate(long rate);

    // ---- Building a configuration ----
    // A new configuration: firmware, controller definition, every list with its slot
    // holders and fixed objects, the controller events; the progress window names
    // each step. 0 with the failing step's status.
    int initNewSystem(MStatus* status);
    int initDefaults(MStatus* status);
    // The counts by board (fileVersion 0 only: a loaded configuration keeps the
    // file's), firmware and controller definition, pump set-up, calibration.
    int initHardware(MStatus* status, int fileVersion);
    // 1 when the program version text ("major.minor", as the profile's Version_Num
    // holds it) is a version below major.minor, compared as numbers; 0 when it is not
    // below, or empty or unreadable.
    static int isVersionBelow(const Text& version, long major, long minor);
    // Every slot list holds as many slots as the counts read say, and each channel as
    // many mode slots as the file's count of modes per channel (kinds whose slots this
    // program makes).
    int slotCountsMatch(short modesPerChannel) const;
    int buildConstants(MStatus* status);
    int buildActions(MStatus* status);
    int buildSignalPlusLists(MStatus* status);
    int buildInputSignals(MStatus* status);
    int buildOutputSignals(MStatus* status);
    int buildControlChannels(MStatus* status);
    int buildPanes(MStatus* status);
    int buildMeters(MStatus* status);
    int buildScopes(MStatus* status);
    void setPumpConfig(MStatus* status);
    // The default rate: 3001 Hz with the extended aio board, else 5000 Hz.
    float defaultUpdateRate() const;

    // ---- Compatibility with the present station ----
    // 1 when a file's recorded hardware fits the station; else 0 with the message.
    int checkCompatibility(MStatus* status);
    // Brings a loaded configuration up to the present hardware; always 1.
    int migrateToHardware(MStatus* status);
    int migrateConstants(int* changed, MStatus* status);
    int migrateInputSignals(int* changed, MStatus* status);
    int migrateControlChannels(int* changed, MStatus* status);
    // Asks every item of a list for its error status (each item checks itself).
    void revalidateList(MutexGenList* list);

    // ---- Release ----
    // Releases the configuration's objects in reverse order of building; each step
    // does nothing for what is not there, so a half-built configuration is released
    // as well. The lists themselves stay (deleteLists).
    int shutdown();
    int releaseStateLists();
    // The objects of this configuration: every named object it owns, and every one made
    // while its file was read (also one that nothing took). Before any of them is
    // deleted, each lets go of every other (KRMSysObject::releaseLinks), and so do the
    // lists that follow them: whatever a file's references pointed at, no object then
    // reaches another while the configuration is released.
    void addMember(KRMSysObject* object);
    void forgetMember(KRMSysObject* object);
    void releaseLinks();
    // The System whose record is being read (objects made meanwhile belong to it), or none.
    static System* beingRead() { return beingRead_; }

    // ---- Report ----
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    // The report's lines (label, value), as both printouts write them.
    std::vector<std::pair<Text, Text>> reportLines() const;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    // The pass that runs once the whole file is accepted: the links its objects asked
    // for while it was read (state lists, controller events) are made, and the states
    // the read announced reach them. A read that held the stream's links itself (no
    // caller holds them) runs it at the end of getFrom; the application object runs it
    // after the model footer. A refused file never gets here: its objects connected
    // nothing, and are released without reaching any other object.
    void acceptRead(VArchiver& archiver);

    // ---- Fields read directly by the model classes ----
    Text programVersion;
    Text fileVersion;
    Text programLanguage;
    Text fileLanguage;

    // The fifteen hardware counts, in their stored order.
    short numHardwareInputs = 0;
    short numCalculatedInputs = 0;
    short numOutputs = 0;
    short spareCount1 = 0;
    short spareCount2 = 0;
    short spareCount3 = 0;
    short numControlChannels = 0;
    short numModesPerChannel = 0;
    short numCalculatedConstants = 0;
    short numActions = 0;
    short numMeters = 0;
    short numScopes = 0;
    short spareCount4 = 0;
    short numPanes = 0;
    short numBlankPaneLines = 0;

    long fileProcessorType = 0;
    long fileExtendedAio = 0;
    short profileChannelCount = 0;
    long frameType = 1; // 0 servomotor frame ("918"), 1 pump frame
    long pumpType = 0;

    long runState = RunStop;
    OneOfList runStateChoices;
    CallbackList<long> runStateCallbacks;
    long hpsState = HpsOff;
    OneOfList hpsStateChoices;
    CallbackList<long> hpsStateCallbacks;
    long hydraulicsOn = 0;
    CallbackList<long> hydraulicsOnCallbacks;
    short podControlCount = 0;
    long podControlActive = 0;
    CallbackList<long> podControlCallbacks;
    long testsRunning = 0;
    short runningTestCount = 0;
    CallbackList<long> testsRunningCallbacks;
    long controllerLost = 0;
    CallbackList<long> controllerLostCallbacks;
    long objMgrLost = 0;
    CallbackList<long> objMgrLostCallbacks;
    CallbackList<KRMSysObject*, KRMSysObject*> slotObjectCallbacks;

    // Owned.
    Firmware* firmware = nullptr;
    LoadPathStiffness* loadPathStiffness = nullptr;
    SystemDispatch* dispatch = nullptr;

    long windowUpdatesEnabled = 1;
    // Set when a configuration read from a file has taken the controller over from
    // this one: releasing this one then leaves the controller alone.
    long controllerHandedOver = 0;
    GenList faultList;
    Number updateRate;
    float currentRate = 0.0f;
    Range updateRateRange;
    Range maxRateRange;
    Number maxRate;
    Trigger applyMaxRate;
    InitWindow* initWindow = nullptr;

    // The object lists and fixed objects, in the order of the fields.
    MutexGenList* constantHardwareList = nullptr;
    SysGenList* constantUserList = nullptr;
    ValidPlusGenList* signalPlusUndefinedList = nullptr;
    ValidPlusGenList* signalPlusTimeList = nullptr;
    KRMValidObject* undefinedSignal = nullptr;
    MutexGenList* inputHardwareList = nullptr;
    InpSigVTGenList* inputValidList = nullptr;
    ValidPlusGenList* inputPlusUndefinedList = nullptr;
    ValidPlusGenList* inputPlusTimeList = nullptr;
    KRMValidObject* undefinedInputSignal = nullptr;
    KRMValidObject* timeSignal = nullptr;
    MutexGenList* outputHardwareList = nullptr;
    ValidGenList* outputValidList = nullptr;
    SysPlusGenList* analogOutputList = nullptr;
    HardwareSlot* disconnectSlot = nullptr; // "Disconnect": the none object of every hardware slot
    MutexGenList* channelHardwareList = nullptr;
    CtrlChanVTGenList* channelValidList = nullptr;
    CtrlerVGenList* channelControllerList = nullptr;
    MutexGenList* meterHardwareList = nullptr;
    MeterVTGenList* meterValidList = nullptr;
    MutexGenList* scopeList = nullptr;
    ValidGenList* scopeValidList = nullptr;
    MutexGenList* actionHardwareList = nullptr;
    ValidGenList* actionValidList = nullptr;
    // Named, not owned: the action slots hold them. A slot released while a file is
    // read (a list of another class in its place) takes its action along, and the
    // name goes with it.
    ObjectRef<KRMValidObject> fixedAction1; // held by action slot 1 (Disabled)
    ObjectRef<KRMValidObject> fixedAction2; // held by action slot 3 (Hydraulics Off)
    ObjectRef<KRMValidObject> fixedAction3; // held by action slot 4 (Interlock)
    OrdSysGenList* limitDetectorList = nullptr;
    OrdSysGenList* channelDetectorList = nullptr;
    MutexGenList* paneLinesList = nullptr;
    ValidFullGenList* paneDisplayList = nullptr;
    MutexGenList* paneList = nullptr;
    PaneVTGenList* paneValidList = nullptr;

private:
    std::unordered_set<KRMSysObject*> members_;
    bool linksReleased_ = false;
    static inline System* beingRead_ = nullptr;

    // The System's own event handlers, as (id, handler) pairs.
    void forEachHandler(const std::function<void(int, const EventCB&)>& visit);
    // The walk shared by the name checks.
    int isNameUsedIn(MutexGenList* hardwareList, short exceptNumber, const Text& name);
    void addFaultText(int stringId);
    // The detector reset of the trips taken over; the first refusal's status, or 0.
    int16_t resetAdoptedTrips();

    std::vector<LatchedTrip> adoptedTrips_;
};
