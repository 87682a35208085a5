/*
 * Shows the tuner's proposed gains beside the mode's present ones and, on acceptance, hands them
 * to the mode. The constructor first copies the proposal into local Numbers, then builds the
 * controls on them. applyChanges goes back to the record for the gains it passes on, not to those
 * Numbers.
 */
#include "editors/control/AutoTuneResultView.h"

#include "control/ControllerCtrlChan.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VButton.h"

#include <cmath>

CV_REGISTER(AutoTuneResultView, VerifyModalDialog)

AutoTuneResultView::AutoTuneResultView() = default;

AutoTuneResultView::AutoTuneResultView(const VFont* font, PIDF* mode, QWidget* parent,
                                       const PIDF::AutoTuneResult& record, int x, int y)
    : VerifyModalDialog(font, x, y, 200, 138, parent), mode_(mode), record_(record)
{
    fillNewGains();
    buildControls();
}

AutoTuneResultView::~AutoTuneResultView() = default;

void AutoTuneResultView::fillNewGains()
{
    // The loop indexes newGains_ directly, so GainP to GainF must stay a contiguous run within 0
    // to 3.
    for (int g = PIDF::GainP; g <= PIDF::GainF; ++g)
        newGains_[g].setValue(record_.gains[g]);
}

void AutoTuneResultView::buildControls()
{
    setTitle(Text::resource(7500));
    constexpr double kColumns[3] = {0.01, 0.34, 0.67};
    // Rows of 17 of the dialog's 138 units, 19.5 apart: the table, the integral's
    // line, the pressure's.
    constexpr double kRows[7] = {0.0145, 0.156, 0.297, 0.438, 0.580, 0.721, 0.862};
    constexpr double kHeight = 0.123;
    auto cell = [&](int row, int column) {
        return VFrame::fractions(kColumns[column], kRows[row], 0.31, kHeight);
    };
    new StrTextBox(7504, cell(0, 0), this);
    new StrTextBox(7503, cell(0, 1), this);
    new StrTextBox(7502, cell(0, 2), this);
    for (int g = PIDF::GainP; g <= PIDF::GainF; ++g) {
        // Caption ids follow the gain order from 7433, and the table row is g + 1 because row 0
        // holds the headings.
        new StrTextBox(7433 + g, cell(g + 1, 0), this);
        // Without a mode the middle column stays empty, while captions and proposals still show.
        if (mode_)
            new TextBxView(&mode_->gainParm(g), 0, cell(g + 1, 1), this);
        new TextBxView(&newGains_[g], 0, cell(g + 1, 2), this);
    }
    integral_ = new StrTextBox(integralText(), VFrame::fractions(kColumns[0], kRows[5], 0.98, kHeight), this);
    // The tuner proposes for the plant at High pressure whatever pressure its run was
    // made at: the flow, and so the loop's gain, is largest there.
    pressure_ = new StrTextBox(7507, VFrame::fractions(kColumns[0], kRows[6], 0.98, kHeight), this);
    okButton()->setLabel(Text::resource(7501));
    cancelButton()->setLabel(Text::resource(9047));
}

double AutoTuneResultView::offsetTenthTime(float p, float i)
{
    // With P = 2 and I = 0.5 this gives 2.303 * 4, about 9.2 seconds. The finite test turns a
    // quotient that overflows into 0, the same answer as for a gain of zero or less.
    return p > 0.0f && i > 0.0f && std::isfinite(p / i) ? std::log(10.0) * p / i : 0.0;
}

Text AutoTuneResultView::integralText() const
{
    const double tenth = offsetTenthTime(record_.gains[PIDF::GainP], record_.gains[PIDF::GainI]);
    return tenth > 0.0 ? Text::format(Text::resource(7505), tenth) : Text::resource(7506);
}

int AutoTuneResultView::applyChanges(MStatus* status)
{
    MStatus result;
    // A missing mode, or a refusal that left no status, gets 1281, because the return value is
    // derived from result alone.
    if (!mode_ || !mode_->setTunedGains(record_.gains, &result)) {
        if (result.isOk())
            result = 1281;
    } else if (record_.code != 0) {
        // Reached only once the gains have been taken; a channel of another type leaves the
        // tuner's flag without effect.
        if (auto* channel = cvCast<ControllerCtrlChan>(mode_->channel))
            channel->setDefaultAutoTuneMode(mode_, &result);
    }
    if (status)
        *status = result;
    return result.isOk() ? 1 : 0;
}
