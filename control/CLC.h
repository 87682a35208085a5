#pragma once
// CLC: the "Channel Limited Channel" control mode. Closes the loop on its feedback,
// limited by a second input signal, the limit channel, between an upper and a lower
// limit in the limit channel's units, with the gains Master P and Limit P. Commanded
// only from the pod. Has no error thresholds.

#include "control/ControlMode.h"
#include "control/ModeGains.h"
#include "control/TwoSignalMode.h"
#include "platform/parameters/Number.h"

class CLC : public TwoSignalMode<ControlMode>
{
    CV_CLASS(CLC)
public:
    enum : int { MasterP = 0, LimitP = 1 };
    // The limits of a mode without a limit channel: the float's extremes.
    static constexpr float kNoLimit = 3.40282347e38f;
    // The third gain value the controller takes, never shown.
    static constexpr float kThirdGain = 0.1f;

    // For reading an archive.
    CLC();
    CLC(System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    CLC(int, System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    ~CLC() override;

    QWidget* makeView(QWidget* parent, int kind) override;
    int readGains() override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    OneOfList& getLimitChannelList() { return secondChoice; }
    Signal* getLimitChannel() const { return second; }
    int setLimitChannel(ListItem& choice, MStatus* status) { return setSecondSignal(choice, status); }

    // Sends the gains and limits (real controller, defined mode); 1281 when refused.
    int sendGains(float masterP, float limitP, float upper, float lower, MStatus* status);
    int setMasterPGainCB(float value, MStatus* status);
    int setLimitPGainCB(float value, MStatus* status);
    // The limits may not cross (1244, 1245), except a value at the end of the limit
    // channel's range that comes without a status.
    int setUpperLimitCB(float value, MStatus* status);
    int setLowerLimitCB(float value, MStatus* status);
    float upperLimit() const { return upper_; }
    float lowerLimit() const { return lower_; }

    ModeGains gains{2};
    Number upperLimitParm;
    Number lowerLimitParm;

protected:
    std::vector<int> offeredSources() const override;
    int loopSource() const override { return SourcePod; }
    int16_t controllerSourceCode() const override { return 3; }
    int16_t sgcModeType() const override { return 1; }
    int16_t sgcCommandChannel() const override;
    void loopSignalsChosen(bool fresh) override;
    void loopSignalsDropped() override;
    int sendStoredGains(MStatus* status) override;

private:
    void initDefaults();
    void init(bool newObject);
    void connectOwnCallbacks();
    int setGainCB(int which, float value, MStatus* status);
    void writeReport(ReportWriter& writer);

    float upper_ = kNoLimit;
    float lower_ = -kNoLimit;
};
