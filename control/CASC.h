#pragma once
// CASC: the cascade control mode. An outer loop closed on the mode's feedback drives
// an inner loop closed on a second input signal, the inner-loop feedback, with the
// gains Outer Loop P, Outer Loop D, Inner Loop P and Inner Loop I and the error
// thresholds of every error-limited mode. Commanded only by the channel's segment
// generator.

#include "control/ErrorCtrlMode.h"
#include "control/ModeGains.h"
#include "control/TwoSignalMode.h"

class CASC : public TwoSignalMode<ErrorCtrlMode>
{
    CV_CLASS(CASC)
public:
    enum : int { OuterP = 0, OuterD = 1, InnerP = 2, InnerI = 3 };

    // For reading an archive.
    CASC();
    CASC(System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    CASC(int, System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    ~CASC() override;

    QWidget* makeView(QWidget* parent, int kind) override;
    int readGains() override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    OneOfList* getInnerFeedbackList() { return &secondChoice; }
    Signal* getInnerFeedback() const { return second; }
    int setInnerFeedback(ListItem& choice, MStatus* status) { return setSecondSignal(choice, status); }

    // Sends the four gains (real controller, defined mode); 1281 when refused.
    int sendGains(float outerP, float outerD, float innerP, float innerI, MStatus* status);
    int setOuterPGainCB(float value, MStatus* status);
    int setOuterDGainCB(float value, MStatus* status);
    int setInnerPGainCB(float value, MStatus* status);
    int setInnerIGainCB(float value, MStatus* status);

    ModeGains gains{4};

protected:
    std::vector<int> offeredSources() const override;
    int loopSource() const override { return SourceSegmentGenerator; }
    int16_t controllerSourceCode() const override { return 1; }
    int16_t sgcModeType() const override { return 2; }
    int16_t sgcCommandChannel() const override { return 0; }
    void loopSignalsChosen(bool fresh) override;
    int limitsForNewLoop(Signal* outer, MStatus* failure) override;
    int sendStoredGains(MStatus* status) override;

private:
    void initDefaults();
    void init(bool newObject);
    void connectOwnCallbacks();
    int setGainCB(int which, float value, MStatus* status);
    void writeReport(ReportWriter& writer);
};
