#pragma once
// ErrorCtrlMode: the base of the control modes whose loop has an error signal that
// the controller watches (PIDF and CASC). Adds the two following-error thresholds of
// the mode, the minimum and the maximum error, with the range that bounds them (0 to
// twice the feedback's full scale, in the feedback's dimension), and sends both to
// the controller whenever either changes. Never made by itself.

#include "control/ControlMode.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/Range.h"

class ErrorCtrlMode : public ControlMode
{
    CV_CLASS(ErrorCtrlMode)
public:
    static constexpr float kDefaultMinError = 500.0f;
    static constexpr float kDefaultMaxError = 1000.0f;

    // For reading an archive.
    ErrorCtrlMode();
    ErrorCtrlMode(int, System* owner, ControlChannel* channel, short modeNumber, const Text* name, const Text* label);
    ~ErrorCtrlMode() override;

    // Both thresholds to the controller (real controller only); 1282 when refused.
    int sendErrorLimits(float minimum, float maximum, MStatus* status);
    // The set-value callbacks of the two thresholds; 0 refuses the value.
    int setMinErrorCB(float value, MStatus* status);
    int setMaxErrorCB(float value, MStatus* status);
    // After reading: a defined mode sends its thresholds again; a refusal marks it in error.
    void resendErrorLimits();

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    Number minErrorParm;
    float minError = kDefaultMinError;
    Number maxErrorParm;
    float maxError = kDefaultMaxError;
    Range errorRange;

protected:
    void connectErrorCallbacks();
    void disconnectErrorCallbacks();
    // Binds both thresholds to the error range again.
    void bindErrorRange();
    // The thresholds' part of a record (the error range, then each stored threshold and
    // its parameter), bound to the range again.
    void readThresholds(VArchiver& archiver);
    // Sets both thresholds through their callbacks to the top of the range `top`. 0
    // with the first refusal in `failure` when the controller refused: the thresholds
    // then show what the controller holds, the range widened to hold them.
    int resetThresholds(float top, MStatus* failure = nullptr);
    // A new feedback: the range 0 to twice its full scale, in its dimension, and both
    // thresholds at the top; 0 with the refusal as resetThresholds.
    int thresholdsFromFeedback(Signal* feedbackSignal, MStatus* failure = nullptr);
    // The thresholds of a loop defined anew (thresholdsFromFeedback). A refusal while
    // the controller holds no thresholds of the mode yet is the loop's refusal (0, told
    // in `failure`); otherwise it is told here and the mode shows those it holds (1).
    int firstThresholds(Signal* feedbackSignal, MStatus* failure);
    // Old files keep the thresholds inside the kind's own record: read without running
    // their callbacks.
    void readOwnThresholds(VArchiver& archiver);
    // The report's thresholds group.
    void writeThresholds(ReportWriter& writer, int width);
    // The full-scale value of a signal: its range's top.
    static float fullScaleOf(Signal* signal);

private:
    // The controller took thresholds of this mode.
    bool limitsHeld_ = false;
};
