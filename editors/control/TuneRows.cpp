/*
 * Builds rows of controls that share one number, and later points the same controls at another
 * number. The builders append to the caller's flat vector and the rebinders walk that vector with
 * a moving index, so the order of appending is the contract between them. In both directions a
 * gain row is a range button followed by a plain number row.
 */
#include "editors/control/TuneRows.h"

#include "platform/parameters/SubRangeNumber.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/RangeButton.h"
#include "platform/viewutil/VfyEditLineView.h"

namespace TuneRows {
namespace {
VFrame frameOf(const double f[4])
{
    return VFrame::fractions(f[0], f[1], f[2], f[3]);
}
} // namespace

// In the first row the button spans 0.05 to 0.49, the line starts at 0.50, and the bar lies
// beneath both from 0.22.
const RowFrames* fourGainRows()
{
    // The range button is wide enough for the gain's name beside its span.
    static const RowFrames rows[4] = {
        {{0.05, 0.10, kButtonWidth, 0.11}, {kLineX, 0.09, 0.34, 0.12}, {0.05, 0.22, 0.90, 0.075}},
        {{0.05, 0.335, kButtonWidth, 0.11}, {kLineX, 0.325, 0.34, 0.12}, {0.05, 0.455, 0.90, 0.075}},
        {{0.05, 0.56, kButtonWidth, 0.11}, {kLineX, 0.55, 0.34, 0.12}, {0.05, 0.67, 0.90, 0.075}},
        {{0.05, 0.78, kButtonWidth, 0.11}, {kLineX, 0.77, 0.34, 0.12}, {0.05, 0.90, 0.90, 0.075}},
    };
    return rows;
}

void addGainRow(QWidget* group, SubRangeNumber& gain, const RowFrames& frames,
                std::vector<VWindow*>& controls)
{
    auto* button = new RangeButton(&gain, frameOf(frames.button), group, 0, 1);
    // The rows have no caption: the button names the gain.
    button->showName(true);
    controls.push_back(button);
    addNumberRow(group, gain, frames.line, frames.bar, controls);
}

void addNumberRow(QWidget* group, Number& number, const double line[4], const double bar[4],
                  std::vector<VWindow*>& controls)
{
    controls.push_back(new VfyEditLineView(&number, frameOf(line), group));
    // Paging stays on: the rows set no step of their own.
    controls.push_back(new NumberScrollBar(&number, frameOf(bar), group));
}

bool rebindGainRow(const std::vector<VWindow*>& controls, std::size_t& at, SubRangeNumber& gain)
{
    auto* button = at < controls.size() ? cvCast<RangeButton>(controls[at]) : nullptr;
    size_t next = at + 1;
    if (!button || !rebindNumberRow(controls, next, gain))
        return false;
    button->setupNumber(&gain);
    at = next;
    return true;
}

bool rebindNumberRow(const std::vector<VWindow*>& controls, std::size_t& at, Number& number)
{
    // Testing at + 1 covers both controls. Both casts must succeed before either control is bound.
    auto* line = at + 1 < controls.size() ? cvCast<VfyEditLineView>(controls[at]) : nullptr;
    auto* bar = line ? cvCast<NumberScrollBar>(controls[at + 1]) : nullptr;
    if (!bar)
        return false;
    line->setupNumber(&number);
    bar->setupNumber(&number);
    at += 2;
    return true;
}

} // namespace TuneRows
