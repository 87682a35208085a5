#include "editors/control/AutoTuneProgressView.h"

#include "control/PIDF.h"
#include "platform/controller/krm.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/VButton.h"

CV_REGISTER(AutoTuneProgressView, VerifyModalDialog)

AutoTuneProgressView::AutoTuneProgressView() = default;

AutoTuneProgressView::AutoTuneProgressView(const VFont* font, PIDF* mode, QWidget* parent, int x, int y)
    : VerifyModalDialog(font, x, y, 300, 60, parent), mode_(mode)
{
    buildControls();
}

AutoTuneProgressView::~AutoTuneProgressView()
{
    blink_.stop();
    blink_.setClient(VTimer::Client());
}

void AutoTuneProgressView::buildControls()
{
    setTitle(Text::resource(7480));
    // Only Stop or the auto-tuning view ends the dialog.
    enableCloseItem(false);
    text_ = new StrTextBox(7481, VFrame::fractions(0.02, 0.05, 0.96, 0.90), this);
    okButton()->setLabel(Text::resource(7482));
    cancelButton()->hideWindow(1);
    blinkFlag_ = 0;
    blink_.setClient(this, &AutoTuneProgressView::blinkTick);
    blink_.start(kBlinkMs);
}

void AutoTuneProgressView::blinkTick()
{
    if (text_) {
        blinkFlag_ = blinkFlag_ ? 0 : 1;
        text_->putResText(blinkFlag_ ? 7483 : 7481);
        update();
    }
    blink_.start(kBlinkMs);
}

int AutoTuneProgressView::cancel()
{
    // No way out leaves the tuner running: Escape stops it as the button does.
    return ok();
}

int AutoTuneProgressView::applyChanges(MStatus* status)
{
    MlWriteMessageW(u"CV", 73, u"Auto Tuning - Stopped By User");
    MStatus stopped;
    const int done = mode_ ? mode_->stopAutoTune(&stopped) : 1;
    // A stop the controller refused leaves the tuner running, and this window with it.
    if (!done) {
        MStatus::handleIt(stopped, status);
        return 0;
    }
    if (status)
        status->clear();
    return 1;
}
