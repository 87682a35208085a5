#pragma once
// ControlChannel: one control channel of the controller: its segment generator, its
// control modes and which of them is current, its pod (hand-held) control, its
// compensators and its error and underpeak detectors. Every mode, compensator, valve
// driver and channel detector belongs to a channel and reaches it through its owner
// pointer. Used by itself it is the channel of type None (controller type code 0): no
// valve driver, no report lines, no editor sub-view. ControllerCtrlChan is the
// channel of type Controller.
//
// The channel allocates its main segment-generator handle once and, while pod control
// is engaged, a second one for the pod; both are released when the channel goes.

#include "core/objects/KRMValidObject.h"
#include "core/objects/PolledControlChannel.h"
#include "core/objects/ServoLoopChannel.h"
#include "core/system/ResettableObject.h"
#include "core/system/SlotObject.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TwoState.h"

#include <vector>

class ChannelRecords;
class ControlMode;
class MutexGenList;
class NonCLCValidGenList;
class QWidget;
class RSKValOGenList;
class SGOnlyGenList;
class SgcSignal;
class ValidGenList;
class ValidPlusGenList;

class ControlChannel : public KRMValidObject,
                       public ServoLoopChannel,
                       public PolledControlChannel,
                       public ResettableObject,
                       public SlotObject
{
    CV_CLASS(ControlChannel)
public:
    // Channel types: the position of the name among strings 7000..7002.
    enum : int { TypeNone = 0, TypeController = 1, TypeCommander = 2 };
    // Sub-view kinds.
    enum : int { ViewEditor = 0, ViewDetector = 1 };
    // The controller's clock and the rate at or below which nothing is measured.
    static constexpr long kSlowRate = 200;

    // For reading an archive.
    ControlChannel();
    ControlChannel(System* owner, short channelNumber, int channelType, const Text* name, const Text* label);
    // The base part of a subclass: construction is finished by the subclass.
    ControlChannel(int, System* owner, short channelNumber, int channelType, const Text* name, const Text* label);
    ~ControlChannel() override;
    void releaseLinks() override;

    // Operations the channel kinds override.
    virtual void watchMode(ControlMode* mode);
    virtual void watchCompensator(KRMValidObject* compensator);
    // After a change of the channel's load on the controller: measures the process
    // rate and brings the maximum and the update rate to it (real controller only).
    virtual int adjustProcessRate();
    // The sub-view of the kind inside the parent window; none here.
    virtual QWidget* makeView(QWidget* parent, int kind);
    // The selection callback of the drive-type choice; a None channel refuses.
    virtual int setDriveType(ListItem& item, MStatus* status);
    // Switches the segment generator on or off on the controller (real controller
    // only); with adjustRate the result is that of adjustProcessRate.
    virtual int enableSgc(int enable, int adjustRate);

    void setDefined(long defined) override;
    // The controller was reset and could not be set up again for this channel's
    // configuration: its segment generator does not run, so a defined channel shows
    // undefined (the controller is told so where it listens) and holds no generator.
    // True when it was defined.
    bool showNotRunning();
    int getErrorStatus(MStatus* out) override;
    // After a read: each compensator whose record could not be read is made anew; the
    // number made.
    int renewUnreadCompensators();
    int isNameUsed(const Text& name, MStatus* status) override;
    void nameChanged() override;
    // Once made: the default name a new channel takes is no operator's rename.
    bool sendsNameRecord() const override { return channelNumber > 0 && initialised; }
    int canDelete(MStatus* status) override;
    int getPaneLine(Text& line) override;
    int hasPaneAction() override { return 1; }
    int doPaneAction(Text& message) override;
    int getPaneActionLabel(Text& label) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // ServoLoopChannel, PolledControlChannel, ResettableObject, SlotObject.
    short getChannelNumber() const override { return channelNumber; }
    long isChannelDefined() const override { return defined_; }
    OneOfList& getCurrentModeChoice() override { return currentModeChoice; }
    KRMSysObject* getCurrentModeObject() const override;
    KRMSysObject* getNoneModeObject() const override;
    long getChannelType() const override { return channelType; }
    short getSegmentGeneratorHandle() const override { return sgcHandle; }
    void setCurrentMode(short modeNumber) override;
    int resetAction() override;
    short getSlotNumber() const override { return channelNumber; }
    long isConcreteObject() const override { return concrete_; }
    Text getLabelText() const override { return channelLabel; }

    // The channel's way out of its slot: each mode's loop taken off the controller in
    // turn. 0 with the refusal in status when the controller keeps a loop; the modes
    // before it are undefined then, as the controller holds them.
    virtual int takeOffController(MStatus* status);
    // The first of the channel's own records that the controller refused while the
    // channel was made; 0 when it took them all.
    int16_t definitionRefusal() const { return definitionRefused_; }
    // The records of the channel, its modes and its compensators sent again (their
    // statuses not looked at): another channel's records for the same number were
    // sent meanwhile.
    virtual void resendRecords();
    // The modes whose loops the controller holds now.
    std::vector<ControlMode*> definedLoops() const;
    // The loops of those modes, taken off the controller for a change that did not
    // happen, defined again (a loop the controller refuses stays undefined).
    void putLoopsBack(const std::vector<ControlMode*>& modes);

    ControlMode* getNoneMode() const { return noneMode; }
    int setLabel(const Text& label, MStatus* status);
    int setLabel(const ListItem& item, MStatus* status) { return setLabel(item.getName(), status); }
    int isModeNameUsed(short exceptModeNumber, const Text& name, MStatus* status);
    void removeUsedModeLabels(GenList& candidates, const Text& ownLabel);
    void setUnderPeakDetector(KRMSysObject* detector) { underPeakDetector = detector; }
    void clearUnderPeakDetector() { underPeakDetector = nullptr; }
    void setErrorDetector(KRMSysObject* detector) { errorDetector = detector; }
    void clearErrorDetector() { errorDetector = nullptr; }
    // The highest compensator code of the defined compensators to the controller.
    int updateCompensatorType(int adjustRate);
    // The mode held by mode slot `n` (1-based), or none.
    ControlMode* modeAt(int n) const;

    // Pod control.
    int setPodMode(int eventId);
    int releasePod(int eventId);
    int allocatePodSgc(MStatus* status);
    int releasePodSgc(MStatus* status);
    int onFeedbackInterlock(int eventId);

    short channelNumber = 0;
    short sgcHandle = 0;
    short podSgcHandle = 0;
    Text channelLabel;
    Text typeName;
    long channelType = TypeNone;
    long ceCompliant = 0;
    SgcSignal* commandSignal = nullptr; // owned
    SgcSignal* errorSignal = nullptr; // owned
    SgcSignal* segmentCountSignal = nullptr; // owned
    ObjectRef<KRMValidObject> interlockAction;
    MutexGenList* modeSlots = nullptr; // owned
    ValidGenList* validModes = nullptr; // owned
    ValidPlusGenList* validPlusModes = nullptr; // owned
    SGOnlyGenList* sgOnlyModes = nullptr; // owned
    RSKValOGenList* podModes = nullptr; // owned
    NonCLCValidGenList* nonClcModes = nullptr; // owned
    ControlMode* noneMode = nullptr; // owned
    short currentModeNumber = 0;
    // The mode number the record held, written again until a poll learns the current one.
    short readModeNumber_ = 0;
    OneOfList currentModeChoice;
    ObjectRef<ControlMode> currentMode;
    OneOfList podModeChoice;
    ObjectRef<ControlMode> podMode;
    KRMSysObject* underPeakDetector = nullptr; // owned
    KRMSysObject* errorDetector = nullptr; // owned
    OneOfList driveTypeChoice;
    GenList driveTypeNames;
    MutexGenList* compensators = nullptr; // owned
    ValidGenList* validCompensators = nullptr; // owned
    ValidPlusGenList* validPlusCompensators = nullptr; // owned
    long initialised = 0;
    long podActive = 0;
    TwoState podControl;

protected:
    void initDefaults();
    void init(int basePart, const Text* name, const Text* label);
    void createLists();
    void deleteLists();
    // The equality of the kind's own parts (isEqual has tested the class and the base).
    virtual int partsEqual(const ControlChannel& other) const;
    // The controller set-up of a new or read channel (type 0, handle, interlocks, CE).
    void setupSgc();
    // After reading: set-up, compensator type, defined flag, name and label.
    void sendDefinition();
    void createCompensators();
    // The compensators and detectors the channel made, as far as they answer for their
    // records on the controller.
    std::vector<ChannelRecords*> recordParts() const;
    // A record the parts had refused while they were made counts as the channel's.
    void noteMadeParts();
    // Adds mode slots up to the System's modes per channel and drops the surplus.
    void fitModeSlots();
    void connectCallbacks();
    void disconnectCallbacks();
    int setCurrentModeCB(ListItem& item, MStatus* status);
    int setPodModeCB(ListItem& item, MStatus* status);
    int setPodControlCB(ListItem& item, MStatus* status);
    int choiceMovedCB(OneOfList& choice, MStatus* status);
    // The interlock action's slot replaced its action: the channel takes the new one.
    int slotObjectReplacedCB(KRMSysObject* old, KRMSysObject* now);
    // Binds a choice to a mode list and runs its callback with the selection.
    void bindModeChoice(OneOfList& choice, GenList* list, ControlMode* selected,
                        int (ControlChannel::*callback)(ListItem&, MStatus*));
    // Shows a pod failure: a beep and the message box.
    // Beeps and shows the message (with the controller's error when one is given); 0.
    int podFailure(long message, int16_t controllerStatus = 0);
    void setPodState(int on);
    // The channel's own error status after a version of `cls` it does not read: the
    // record's refusal ("Invalid version of object <class>.").
    void markUnreadable(const VClass& cls);

    // Notes the status of the last controller call as a refusal of the definition.
    void noteDefinitionStatus()
    {
        if (!definitionRefused_)
            definitionRefused_ = getStatus();
    }

    bool callbacksConnected_ = false;
    int16_t definitionRefused_ = 0;
    // The segment generator as the last enable or disable that went through left it.
    bool sgcSwitchedOn_ = false;
};
