#pragma once
// UnderPeakDetector: has the controller's data reduction watch one input signal,
// chosen by the operator, against a maximum level, a minimum level and a sensitivity,
// and arms it with one action for both the minimum and the maximum underpeak. The
// trips come back as events that become fault texts. Every control channel owns one.
// While the undefined input is chosen nothing is watched: the levels and the action
// choice are locked, the action is the Disabled one and no levels are sent.

#include "control/ChannelRecords.h"
#include "outputs/detectors/Detector.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"

class ControlChannel;
class InputSignal;
class ReportWriter;

class UnderPeakDetector : public Detector, public ChannelRecords
{
    CV_CLASS(UnderPeakDetector)
public:
    UnderPeakDetector();
    UnderPeakDetector(System* owner, ControlChannel* channel);
    // As above without joining the System's channel detector list.
    UnderPeakDetector(int, System* owner, ControlChannel* channel);
    ~UnderPeakDetector() override;
    void releaseLinks() override;

    int setAction(ListItem& item, MStatus* status) override;
    int sendUnderPeakValues(float minimum, float maximum, float sensitivity, MStatus* status);
    int sendUnderPeakAction(MStatus* status);
    void selectDefaultAction();
    int inputSetCB(ListItem& item, MStatus* status);
    int maximumSetCB(float value, MStatus* status);
    int minimumSetCB(float value, MStatus* status);
    int sensitivitySetCB(float value, MStatus* status);
    int signalChangedCB(Parameter& changed, MStatus* status);
    int channelRenamedCB(KRMSysObject& object, MStatus* status);
    int tripCB(int eventId);
    int resetDetector() override;

protected:
    LatchedTrip standaloneReset() const override;

public:
    bool isHeld() const override;
    void nameChanged() override;

    ControlChannel* getChannel() const { return channel; }
    InputSignal* getInputSignal() const { return inputSignal; }
    OneOfList& getInputChoice() { return inputChoice; }
    Number& getMaximum() { return maximum; }
    Number& getMinimum() { return minimum; }
    Number& getSensitivity() { return sensitivity; }
    float getMaximumValue() const { return maximumValue; }
    float getMinimumValue() const { return minimumValue; }
    float getSensitivityValue() const { return sensitivityValue; }

    // After loading: the action choice follows the System's actions again; settings the
    // controller refused while loading are given up: the undefined input is chosen.
    int getErrorStatus(MStatus* out) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;

    // ChannelRecords: the actions armed and the levels watched.
    int16_t madeRefusal() const override { return madeRefused_; }
    void resendRecords() override;

private:
    void initDefaults();
    void init(int flag);
    int sendDefaultActions();
    void connectCallbacks();
    void restoreConnections();
    void releaseSignal();
    void linkSignal();
    // The undefined input (or none): nothing is watched.
    bool watchesNothing() const;
    void lockValues(int locked);
    void writeLines(ReportWriter& writer);
    short channelNumber() const;
    // The level check: a value on an end of the number's range passes unchecked.
    static bool onRangeEnd(const Number& number, float value);

    ControlChannel* channel = nullptr; // owner
    // The status of the Disabled actions a new detector armed (0: taken).
    int16_t madeRefused_ = 0;
    Number maximum;
    float maximumValue = 1.0f;
    Number minimum;
    float minimumValue = -1.0f;
    Number sensitivity;
    float sensitivityValue = 1.0f;
    OneOfList inputChoice;
    ObjectRef<InputSignal> inputSignal;
};
