#pragma once
// AutoTuneProgressView: the dialog shown while the controller's auto tuner runs
// ("Running Auto Tuning"). Its text blinks ("Please Wait" goes and comes every two
// seconds); it cannot be closed from its frame. "Stop Auto Tuning" (also Escape)
// logs the stop and stops the tuner; the auto-tuning view ends it from outside when
// the tuner reports completion or an interlock aborts the run.

#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/VerifyModalDialog.h"
#include "platform/winkit/VTimer.h"

class PIDF;
class StrTextBox;

class AutoTuneProgressView : public VerifyModalDialog
{
    CV_CLASS(AutoTuneProgressView)
public:
    static constexpr int kBlinkMs = 2000;

    AutoTuneProgressView();
    AutoTuneProgressView(const VFont* font, PIDF* mode, QWidget* parent, int x, int y);
    ~AutoTuneProgressView() override;

    // The blink timer's client.
    void blinkTick();
    StrTextBox* text() const { return text_; }
    int cancel() override;

protected:
    int applyChanges(MStatus* status) override;

private:
    void buildControls();

    ObjectRef<PIDF> mode_;
    VTimer blink_;
    int blinkFlag_ = 0;
    StrTextBox* text_ = nullptr;
};
