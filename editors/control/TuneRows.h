#pragma once
// The rows the tuning and adjust groups share: a gain row binds a range button
// (value-box look, flag 1; its face names the gain) on the gain's sub-range, an
// edit line and a scroll bar to one gain; and the frames of the four-row tuning groups.

#include <cstddef>
#include <vector>

class Number;
class QWidget;
class SubRangeNumber;
class VWindow;

namespace TuneRows {

// The named range button's width and the edit line's place beside it.
constexpr double kButtonWidth = 0.44;
constexpr double kLineX = 0.50;

// Fractions x, y, width, height of the group, for each of a row's three controls.
struct RowFrames
{
    double button[4];
    double line[4];
    double bar[4];
};

// The rows of the four-gain tuning groups, top to bottom (108 units high).
const RowFrames* fourGainRows();

// Builds the range button, edit line and scroll bar of `gain` inside `group`,
// appending them to `controls` in that order.
void addGainRow(QWidget* group, SubRangeNumber& gain, const RowFrames& frames,
                std::vector<VWindow*>& controls);
// The same without the range button (plain numbers: an edit line and a scroll bar).
void addNumberRow(QWidget* group, Number& number, const double line[4], const double bar[4],
                  std::vector<VWindow*>& controls);

// The controls of a gain row, made by addGainRow from controls[at] on, bound to `gain`
// in place; `at` moves past them. False (nothing bound) when they are not such a row.
bool rebindGainRow(const std::vector<VWindow*>& controls, std::size_t& at, SubRangeNumber& gain);
// The same for a row made by addNumberRow.
bool rebindNumberRow(const std::vector<VWindow*>& controls, std::size_t& at, Number& number);

} // namespace TuneRows
