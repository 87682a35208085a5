#pragma once
// LimitDetector: watches one input signal of the controller against an upper and a
// lower limit. The A/D channel of the input holds both limits and the numbers of the
// actions to carry out on either side; a trip on either side comes back as an event
// that becomes a fault text. The base's action is the upper-limit action; this class
// adds the two limits and the lower-limit action. Every input with a controller
// channel owns one.

#include "core/objects/InputLimitDetector.h"
#include "outputs/detectors/Detector.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"

class InputSignal;
class ReportWriter;

class LimitDetector : public Detector, public InputLimitDetector
{
    CV_CLASS(LimitDetector)
public:
    LimitDetector();
    LimitDetector(System* owner, InputSignal* signal);
    // As above without joining the System's limit detector list.
    LimitDetector(int, System* owner, InputSignal* signal);
    ~LimitDetector() override;
    void releaseLinks() override;

    // Both limits at once, the upper first; equal limits are accepted.
    int setLimits(float upper, float lower, MStatus* status) override;
    void setUpperValue(float value) override;
    float upperLimitValue() const override { return upperLimit.getValue(); }
    float lowerLimitValue() const override { return lowerLimit.getValue(); }
    void setLowerValue(float value) override;
    // Binds the System's Disabled action to both sides.
    int selectDefaultActions() override;

    int upperSetCB(float value, MStatus* status);
    int lowerSetCB(float value, MStatus* status);
    int setAction(ListItem& item, MStatus* status) override;
    int setLowerAction(ListItem& item, MStatus* status);
    int sendLimitActions(MStatus* status);
    int lowerActionChangedCB(Parameter& changed, MStatus* status);
    int tripCB(int eventId);
    int resetDetector() override;
    void askHeldTrips() override;
    int limitChannel() const override { return signal ? channelNumber() : -1; }

protected:
    LatchedTrip standaloneReset() const override;

public:
    bool isHeld() const override;
    int signalRenamedCB(KRMSysObject& object, MStatus* status);
    void nameChanged() override;

    InputSignal* getSignal() const { return signal; }
    Number& getUpperLimit() { return upperLimit; }
    Number& getLowerLimit() { return lowerLimit; }
    float getUpperValue() const { return upperValue; }
    float getLowerValue() const { return lowerValue; }
    OneOfList& getLowerActionChoice() { return lowerActionChoice; }
    Action* getLowerAction() const { return lowerAction; }

    int getErrorStatus(MStatus* out) override;
    // Equal choices: the same entry selected (a choice read back follows its list again
    // only after the checks that follow loading).
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;

private:
    void initDefaults();
    void init(int flag);
    int sendDefaultActions();
    void connectCallbacks();
    void restoreConnections();
    void writeLines(ReportWriter& writer);
    short inputNumber() const;
    short channelNumber() const;
    // Sets a limit Number without its handler.
    void followRangeEnd(Number& limit, float value);
    Action* secondAction() const override { return lowerAction; }
    static void showMuted(Number& limit, Callback* handler, float value, MStatus* status);

    InputSignal* signal = nullptr; // owner
    Number upperLimit;
    float upperValue = 1.0f;
    Callback* upperHandler = nullptr;
    Number lowerLimit;
    float lowerValue = -1.0f;
    Callback* lowerHandler = nullptr;
    OneOfList lowerActionChoice;
    ObjectRef<Action> lowerAction;
    bool followingRange_ = false;
};
