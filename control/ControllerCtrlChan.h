#pragma once
// ControllerCtrlChan: the control channel of type Controller, which drives a servo
// valve. On top of its base it owns the valve driver of the chosen drive type, the
// channel's Valve segment-generator signal and its hydraulic service manifold,
// chooses the control mode auto tuning works on, applies the profile's mean
// compensation, decides when the channel counts as defined (a drive type other than
// None and at least one defined mode), and writes the channel's report section.

#include "control/ControlChannel.h"
#include "core/objects/ManifoldControlChannel.h"
#include "platform/parameters/ObjectRef.h"
#include "signals/FeedbackChannel.h"

class HydSM;
class ValveDriver;

class ControllerCtrlChan : public ControlChannel, public ManifoldControlChannel, public FeedbackChannel
{
    CV_CLASS(ControllerCtrlChan)
public:
    // Drive types: the position of the name among strings 8000..8003.
    enum : int { DriveNone = 0, Drive371 = 1, DriveDual371 = 2, Drive375 = 3 };
    static constexpr float kDefaultMeanCompRate = 5.0f;

    // For reading an archive.
    ControllerCtrlChan();
    ControllerCtrlChan(System* owner, short channelNumber, int channelType, const Text* name, const Text* label);
    ControllerCtrlChan(int, System* owner, short channelNumber, int channelType, const Text* name,
                       const Text* label);
    ~ControllerCtrlChan() override;
    void releaseLinks() override;

    QWidget* makeView(QWidget* parent, int kind) override;
    int setDriveType(ListItem& item, MStatus* status) override;
    // Disabled first when defined (a refusal keeps it defined), then the loops go.
    int takeOffController(MStatus* status) override;
    void resendRecords() override;
    int getErrorStatus(MStatus* out) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // ManifoldControlChannel, FeedbackChannel.
    HydSM* getHydSM() const override { return hydraulics; }
    short getFeedbackChannelNumber() const override { return channelNumber; }
    long getManifoldState() const override;
    KRMSysObject* getCurrentModeObject() const override { return ControlChannel::getCurrentModeObject(); }

    // The driver of the type for this channel, through the valve drivers' maker; none
    // while there is no maker.
    ValveDriver* createDriver(int type, int polarity);
    static int driveTypeOf(const Text& name);
    // The board kind of the channel's valve slot: 3 or 4 for a valve card in slots
    // 11-14 (the Valve_Slot_<n> key), else 0.
    int valveBoardKind();
    int setAutoTuneMode(ListItem& item, MStatus* status);
    // The choice moved by itself (its mode left the segment-generator modes): the mode
    // auto tuning works on follows it.
    int autoTuneChoiceMovedCB(OneOfList& choice, MStatus* status);
    int setDefaultAutoTuneMode(ControlMode* mode, MStatus* status);
    // Defined while the drive type is not None and a mode is defined; enables or
    // disables the segment generator on a change. 0 when not defined.
    int updateDefined();
    // A defined channel's segment generator switched off and its valid record cleared;
    // a refusal switches back on what was switched off and gives the controller's
    // status (the channel stays defined), 0 when the channel is undefined.
    int16_t disableDefined();
    int modeListChangedCB(GenList& list, MStatus* status);

    SgcSignal* valveSignal = nullptr; // owned
    ValveDriver* valveDriver = nullptr; // owned
    HydSM* hydraulics = nullptr; // owned
    OneOfList autoTuneModeChoice;
    ObjectRef<ControlMode> autoTuneMode;
    float meanCompRate = kDefaultMeanCompRate;
    // The drive type chosen (the driver's type while there is a driver).
    long driveType = DriveNone;

protected:
    int partsEqual(const ControlChannel& other) const override;

private:
    void initDefaults();
    void init(int basePart);
    void sendChannelType();
    void buildDriveTypeList();
    // Offers or withdraws a drive-type name in place.
    void offerDriveType(int type, bool offered);
    void applyMeanCompensation();
    void connectOwnCallbacks();
    void disconnectOwnCallbacks();
    void bindAutoTuneChoice();
    // After reading: channel type, mean compensation, the segment generator, pod mode.
    // Sends the channel's own definition; the controller's refusal to enable the
    // segment generator of a defined channel (0: none).
    int16_t sendOwnDefinition();
    void replaceDriver(ValveDriver* driver);
    // A new driver of the type for this channel, keeping the polarity; 1.
    int changeDriveType(int type);
    template <class Writer> void writeReport(Writer& writer);

    bool ownCallbacks_ = false;
};
