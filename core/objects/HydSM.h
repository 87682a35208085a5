#pragma once
// HydSM: the hydraulic service manifold of one controller channel. It reads its
// configuration from the profile, hands it to the controller's hydraulics service
// once, and then shows the state (Off, Low, High) the controller reports for it. It
// never commands a state.

#include "core/objects/KRMSysObject.h"
#include "platform/parameters/OneOfList.h"

class KRMValidObject;

class HydSM : public KRMSysObject
{
    CV_CLASS(HydSM)
public:
    using StateChangeCB = Callback1Ptr<int, int>;
    enum : long { StateOff = 0, StateLow = 1, StateHigh = 2 };

    HydSM();
    // `channel` is the owning control channel; the manifold takes its number.
    HydSM(System* owner, KRMValidObject* channel);
    HydSM(int, System* owner, KRMValidObject* channel);
    ~HydSM() override;
    void releaseLinks() override;

    // Takes the number of the owning channel again (a channel whose own number is read
    // after its manifold calls it once it has its number); a new number configures and
    // connects the manifold anew.
    void takeChannelNumber();
    // Reads the profile (Hydraulic_Section) and, with the real controller, configures
    // the manifold.
    void readConfig();
    // Binds the state choice's selection and the controller's state events.
    void connectEvents();
    // Controller event of this manifold: Off, Low or High.
    int onHsmEvent(int eventId);
    // The state choice's selection callback.
    int onStateChoice(ListItem& choice, MStatus* status);

    int conStateChangeCB(const Callback& cb);
    int disconStateChangeCB(const Callback& cb);
    void notifyStateChange(int state);

    // 1 for a station with a hydraulic power supply frame, 0 for a servomotor frame.
    int hasHpsFrame() const;

    short getManifoldNumber() const { return manifoldNumber_; }
    KRMValidObject* getChannel() const { return channel_; }
    long getStateIndex() const { return stateIndex_; }
    OneOfList& getStateChoice() { return stateChoice_; }
    long getManifoldType() const { return manifoldType_; }
    long getRelation() const { return relation_; }
    short getMasterNumber() const { return masterNumber_; }
    short getLowRate() const { return lowRate_; }
    short getHighRate() const { return highRate_; }
    short getOffRate() const { return offRate_; }
    float getLowLevel() const { return lowLevel_; }

    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    void resetState();
    void takeNumberFromChannel();
    void disconnectEvents();
    void setUp();

    short manifoldNumber_ = 0;
    KRMValidObject* channel_ = nullptr; // owner
    long stateIndex_ = StateOff;
    OneOfList stateChoice_;
    GenList stateNames_;
    CallbackList<int> stateChanges_;
    long manifoldType_ = 0;
    long relation_ = 0;
    short masterNumber_ = 0;
    short lowRate_ = 0;
    short highRate_ = 0;
    short offRate_ = 0;
    float lowLevel_ = 0.0f;
    short connectedNumber_ = 0; // the number its events are connected under, 0: none
};
