#pragma once
// PIDF: the control mode that closes a channel's loop with proportional, integral,
// derivative and feed-forward gains on the error between the command and one
// feedback signal. Offers all four command sources. The mode is undefined while its
// command source is None or no feedback (for External: no external source) is
// chosen; choosing them defines the loop on the controller and sends the gains.
// While defined every accepted gain is sent at once; while undefined gains are only
// stored.

#include "control/ErrorCtrlMode.h"
#include "control/ModeGains.h"

#include <array>
#include <cstdint>

class CalculatedInput;

class PIDF : public ErrorCtrlMode
{
    CV_CLASS(PIDF)
public:
    // The top of the gain range that every gain's sub-range lies in.
    static constexpr float kGainRangeMax = ModeGains::kGainRangeMax;
    enum : int { GainP = 0, GainI = 1, GainD = 2, GainF = 3 };

    // For reading an archive.
    PIDF();
    PIDF(System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    PIDF(int, System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    ~PIDF() override;
    void releaseLinks() override;

    QWidget* makeView(QWidget* parent, int kind) override;
    int setCommandSource(ListItem& choice, MStatus* status) override;
    int setFeedback(ListItem& choice, MStatus* status) override;
    int setExternalSource(ListItem& choice, MStatus* status) override;
    int readGains() override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    // The gains' set-value callbacks: the four gains to the controller while defined.
    int setPGainCB(float value, MStatus* status);
    int setIGainCB(float value, MStatus* status);
    int setDGainCB(float value, MStatus* status);
    int setFGainCB(float value, MStatus* status);
    // Sends the four gains (real controller, defined mode); 1281 when refused.
    int sendGains(float p, float i, float d, float f, MStatus* status);
    int defineMode(Signal* feedbackSignal, Signal* external, MStatus* status);
    // Takes the loop away; a refusal keeps it defined and is told (0).
    int undefineMode(MStatus* status = nullptr);
    int defineHeldLoop(MStatus* status) override { return defineMode(feedback, externalSource, status); }
    // The dependent channels of these signals to the controller; 0 when refused (the
    // mode keeps the set the controller holds).
    int sendDependentChannels(Signal* feedbackSignal, Signal* external);

    // Auto tuning. The tuner's proposal: P, I, D, F and its result code.
    struct AutoTuneResult
    {
        float gains[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int16_t code = 0;
        int16_t reserved = 0;
    };
    // The record that starts the tuner (20 bytes, little-endian): the two end levels
    // (floats), the channel, the auto-tuning mode, the tuned mode and the event ids 281,
    // 282 and 283 (16 bits each).
    static std::array<uint8_t, 20> autoTuneStartRecord(float endLevel1, float endLevel2, int16_t channel,
                                                       int16_t autoTuneMode, int16_t tunedMode);
    // The stored P, I, D, F; 1.
    int getGains(float gains[4], MStatus* status);
    // Takes the proposed gains as one set: each sub-range widened to hold its gain, the
    // set sent at once; a refusal restores the sub-ranges and keeps the old gains (1281).
    int setTunedGains(const float gains[4], MStatus* status);
    // Starts the tuner on this mode between the end levels (real controller; elsewhere
    // the completion event is queued at once). Refused while a detector action has
    // fired (1266), the channel's hydraulics are not high (1264), the program
    // interlock is set (1267), pod control is active (1265) or the tuner does not start
    // (1406). A question about the action or the interlock that the controller does not
    // answer keeps its number (1266, 1267) and says so, with the controller's error.
    int startAutoTune(ControlMode* autoTuneMode, float endLevel1, float endLevel2, MStatus* status);
    // Stops the tuner (real controller); 1406 in the status when it does not answer; 1.
    int stopAutoTune(MStatus* status);
    // The tuner's proposal; elsewhere than on the real controller the stored gains with
    // P raised by 0.001. A failure of the tuner gives its message and 0.
    int getAutoTuneResults(AutoTuneResult* result, MStatus* status);

    // How the tuner handed the channel back after its run or its stop: where the tuned
    // feedback rested before the run and where the tuner left it (the feedback's
    // storage units), and how.
    struct AutoTuneReturn
    {
        enum How : int16_t {
            Returned = 0,      // back where it rested, within its noise
            Returning = 1,     // on its way back
            HydraulicsOff = 2, // the hydraulics went off: the actuator holds where it was left
            Taken = 3,         // a detector action or another command took the channel
            NoLoop = 4,        // no loop holds the channel
            Unsettled = 5      // it did not come back in time
        };
        float rested = 0.0f;
        float left = 0.0f;
        int16_t how = Returned;
        int16_t reserved = 0;
        bool handedBack() const { return how == Returned || how == Returning; }
    };
    // The tuner's hand-back (real controller; elsewhere nothing moved: Returned). A
    // controller that does not answer: 1406 and 0.
    int getAutoTuneReturn(AutoTuneReturn* result, MStatus* status);

    SubRangeNumber& gainParm(int gain) { return gainSet_.parm(gain); }
    float gain(int gain) const { return gainSet_.stored(gain); }
    SubRange& gainSubRange(int gain) { return gainSet_.subRange(gain); }
    Range& getGainRange() { return gainSet_.range(); }
    long followsSignals() const { return signalsFollowed_; }

protected:
    std::vector<int> offeredSources() const override;
    int16_t sendHeldLoop() override;
    void clearSecondRecord() override;
    void resendHeldGains() override;
    void loopDropped() override;

private:
    void initDefaults();
    void init();
    void connectGainCallbacks();
    int setGainCB(int which, float value, MStatus* status);
    int sendStoredGains(MStatus* status);
    void connectFeedbackCallbacks();
    void disconnectFeedbackCallbacks();
    void followSignal(Signal* signal, bool isFeedback, bool connect);
    // The definition of a mode read from a file, sent again.
    void resendDefinition();
    // The controller calls that define the loop for the stored sources (real controller
    // SgcDefineMode, then CdSetCtrlModeCmdSrc); 1 when the status is good. `accepted`
    // tells whether the controller took the SgcDefineMode.
    int sendLoop(Signal* feedbackSignal, Signal* external, bool* accepted);
    // The loop's definition and dependent channels, then its feedback records; each the
    // first refused status, 0 when taken; `taken` tells whether the controller took a
    // part of the loop.
    int16_t sendLoopRecords(Signal* feedbackSignal, Signal* external, const GenList& chosen, bool* taken);
    int16_t sendFeedbackRecords(Signal* feedbackSignal, Signal* external);
    int feedbackChangedCB(Parameter& changed, MStatus* status);
    int externalSourceChangedCB(Parameter& changed, MStatus* status);
    int feedbackRangeChangedCB(Parameter& range, MStatus* status);
    int equationChangedCB(CalculatedInput& input, MStatus* status);
    // A followed signal went away or became undefined: the loop is undefined and the
    // choice goes back to its first entry.
    int followedSignalGone(Parameter& changed, Signal* followed, OneOfList& choice, ObjectRef<Signal>& stored);
    void writeReport(ReportWriter& writer);

    ModeGains gainSet_{4};
    long signalsFollowed_ = 0;
    long reserved_ = 0;
};
