#pragma once
// SgcSignal: a signal inside a control channel's servo loop on the controller: the
// valve drive, the command, the control error or the segment generator's segment
// count. The control channel creates and deletes them. A signal takes its name from
// its channel ("<channel>:<kind>") and its defined flag from the channel; the command
// and error signals also take dimension, unit and full-scale range from the feedback
// of the channel's current control mode, and follow the mode and its feedback as they
// change. The signal sends nothing to the controller; only its controller channel
// number is asked for (real controller only).
//
// The channel and the modes are reached through ServoLoopChannel and
// FeedbackControlMode. Every link to the channel, the followed mode and its feedback
// signal is dropped when either side goes away, so no callback outlives its object.

#include "platform/parameters/ObjectRef.h"
#include "signals/Signal.h"

class FeedbackControlMode;
class ServoLoopChannel;

class SgcSignal : public Signal
{
    CV_CLASS(SgcSignal)
public:
    enum : long { KindValve = 0, KindCommand = 1, KindError = 2, KindSegmentCount = 3 };

    // For reading an archive.
    SgcSignal();
    // A new signal of the kind, registered with the System's signal lists.
    SgcSignal(System* system, int kind, KRMSysObject* owner);
    // The base part of a subclass: not registered.
    SgcSignal(int, System* system, int kind, KRMSysObject* owner);
    ~SgcSignal() override;
    void releaseLinks() override;

    // Segment Count: nothing. With a feedback signal: the feedback's full-scale limits
    // in this signal's dimension. Otherwise -10 to 10.
    int dimensionChanged() override;

    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // Valve: "Volts". Segment Count: "SegmentCount", 0 to 2^31. Command, Error: nothing.
    void setDimensionByKind();
    // Real controller: the controller's number of the internal signal.
    void computeChannel();
    // The name "<channel>:<kind text>"; also the channel's name-change callback.
    int setNameByKind(KRMSysObject& channel, MStatus* status);
    // Name-change, setup-change and current-mode links to the channel.
    void connectOwnerCallbacks();
    // Setup change of the channel: the defined flag follows. 0 when the object is
    // not a control channel.
    int ownerChangedCB(Parameter& changed, MStatus* status);
    // Valve, Segment Count: the channel's defined flag. Command, Error: the same while
    // the channel's current mode is a real mode, else 0. Gives the defined flag.
    long updateDefined();
    // Command, Error: takes the channel's current mode and its feedback signal.
    int followFeedback();
    // The feedback's chosen unit becomes this signal's unit.
    void copyFeedbackUnit();
    // After reading: the channel number and the links to the followed mode and feedback.
    void reconnect();

    // The kind's text (strings 3100-3103).
    static Text kindText(long kind);

    long kind = KindValve;
    KRMSysObject* owner = nullptr; // owner
    ObjectRef<KRMSysObject> followedMode;
    ObjectRef<Signal> feedbackSignal;

protected:
    void initDefaults();
    void init(bool registering);

private:
    ServoLoopChannel* ownerChannel() const;
    bool followsFeedback() const { return kind == KindCommand || kind == KindError; }
    void setDefaultRange();
    void setSegmentCountRange();
    // The old records' rule: the channel's current mode is followed when it is a real
    // mode and a feedback signal was stored.
    void takeCurrentModeIfFed();

    void linkFollowedMode();
    void unlinkFollowedMode();
    void linkFeedback();
    void unlinkFeedback();
    void unlinkOwner();
    void unlinkAll();

    // Callbacks of the followed objects.
    int currentModeChangedCB(OneOfList& choice, MStatus* status);
    int feedbackChoiceChangedCB(OneOfList& choice, MStatus* status);
    int modeChangedCB(Parameter& mode, MStatus* status);
    int feedbackChangedCB(Parameter& signal, MStatus* status);
    int feedbackRangeChangedCB(Parameter& range, MStatus* status);
    int feedbackUnitChangedCB(OneOfList& units, MStatus* status);
    // A followed choice list that is being deleted is forgotten.
    int choiceChangedCB(Parameter& choice, MStatus* status);

    // What is linked now. The choices are kept as linked, so that they can be let go
    // of without asking an object that is being deleted.
    KRMSysObject* linkedOwner_ = nullptr; // owner
    ObjectRef<OneOfList> linkedCurrentModeChoice_;
    ObjectRef<KRMSysObject> linkedMode_;
    ObjectRef<OneOfList> linkedFeedbackChoice_;
    ObjectRef<Signal> linkedFeedback_;
};
