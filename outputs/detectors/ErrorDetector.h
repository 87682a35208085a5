#pragma once
// ErrorDetector: watches the control error of one control channel. The channel's
// error-limited modes send the minimum and maximum error limits; this detector tells
// the controller which action to carry out on either side and turns the trip events
// into fault texts. The base's action is the minimum-error action; this class adds
// the maximum-error action. Every control channel owns one.

#include "control/ChannelRecords.h"
#include "outputs/detectors/Detector.h"
#include "platform/parameters/ObjectRef.h"

class ControlChannel;
class ReportWriter;

class ErrorDetector : public Detector, public ChannelRecords
{
    CV_CLASS(ErrorDetector)
public:
    ErrorDetector();
    ErrorDetector(System* owner, ControlChannel* channel);
    // As above without joining the System's channel detector list.
    ErrorDetector(int, System* owner, ControlChannel* channel);
    ~ErrorDetector() override;
    void releaseLinks() override;

    int setAction(ListItem& item, MStatus* status) override;
    int setMaxAction(ListItem& item, MStatus* status);
    int sendErrorActions(MStatus* status);
    int maxActionChangedCB(Parameter& changed, MStatus* status);
    int tripCB(int eventId);
    int resetDetector() override;

protected:
    LatchedTrip standaloneReset() const override;

public:
    bool isHeld() const override;
    int channelRenamedCB(KRMSysObject& object, MStatus* status);
    void nameChanged() override;

    ControlChannel* getChannel() const { return channel; }
    OneOfList& getMaxActionChoice() { return maxActionChoice; }
    Action* getMaxAction() const { return maxAction; }

    // After loading: the choices follow the System's actions again; a pair the
    // controller refused while loading is put back on the Disabled action.
    int getErrorStatus(MStatus* out) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;

    // ChannelRecords: the actions armed.
    int16_t madeRefusal() const override { return madeRefused_; }
    void resendRecords() override;

protected:
    Action* secondAction() const override { return maxAction; }

private:
    void initDefaults();
    void init(int flag);
    int sendDefaultActions();
    void connectCallbacks();
    void restoreConnections();
    void writeLines(ReportWriter& writer);
    short channelNumber() const;
    short handle() const;

    ControlChannel* channel = nullptr; // owner
    // The status of the Disabled actions a new detector armed (0: taken).
    int16_t madeRefused_ = 0;
    OneOfList maxActionChoice;
    ObjectRef<Action> maxAction;
};
