#pragma once
// AutoTuneResultView: the last dialog of an auto-tuning run ("Accepting New
// Gains"): the mode's present gains beside the tuner's proposal. "Accept Gains"
// takes the four proposed gains as one set (each sub-range widened to hold its
// gain; a refusal changes none and keeps the dialog open with the message) and,
// when the tuner flagged it, makes the mode the channel's auto-tuning mode.
// Under the table a line says what the proposed integral does: on a loop that
// integrates the valve's opening (an actuator), an offset the loop must hold against
// (a valve's null, a slowly rising load) falls with the time constant P / I, to a
// tenth in ln 10 times P / I. A last line says at which pressure the gains hold:
// the tuner proposes for High, where the loop is fastest, whatever its run's pressure.

#include "control/PIDF.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VerifyModalDialog.h"

class AutoTuneResultView : public VerifyModalDialog
{
    CV_CLASS(AutoTuneResultView)
public:
    AutoTuneResultView();
    AutoTuneResultView(const VFont* font, PIDF* mode, QWidget* parent, const PIDF::AutoTuneResult& record,
                       int x, int y);
    ~AutoTuneResultView() override;

    Number& newGain(int gain) { return newGains_[gain]; }
    const PIDF::AutoTuneResult& record() const { return record_; }
    // The line on the proposed integral, and its text.
    const StrTextBox* integralLine() const { return integral_; }
    Text integralText() const;
    // The line on the pressure at which the gains hold.
    const StrTextBox* pressureLine() const { return pressure_; }
    // Seconds an offset takes to fall to a tenth under the gains P and I (0: never).
    static double offsetTenthTime(float p, float i);

protected:
    int applyChanges(MStatus* status) override;

private:
    void fillNewGains();
    void buildControls();

    ObjectRef<PIDF> mode_;
    PIDF::AutoTuneResult record_;
    Number newGains_[4];
    StrTextBox* integral_ = nullptr;
    StrTextBox* pressure_ = nullptr;
};
