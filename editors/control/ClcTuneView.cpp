/*
 * Builds two gain rows and two limit rows for a CLC mode and can move them all to another mode in
 * place. The controls are stored in one flat list whose order is a contract: the constructor
 * inserts each unit box at a fixed place, and rebind finds edit lines and scroll bars by position.
 * The unit boxes are also held by pointer, since they follow the limit channel's signal rather
 * than the mode.
 */
#include "editors/control/ClcTuneView.h"

#include "control/CLC.h"
#include "editors/control/TuneRows.h"
#include "platform/viewutil/NumberScrollBar.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"
#include "signals/Signal.h"

CV_REGISTER(ClcTuneView, CtrlGroupBox)

ClcTuneView::ClcTuneView() = default;

ClcTuneView::ClcTuneView(CLC* mode, QWidget* parent, int width, int height)
    : CtrlGroupBox(7437, VFrame::fromSize(width, height), parent), mode_(mode)
{
    if (!mode_)
        return;
    // The gain rows keep the columns of the limit rows below them (their names are short).
    TuneRows::RowFrames master = TuneRows::fourGainRows()[0];
    TuneRows::RowFrames limit = TuneRows::fourGainRows()[1];
    for (TuneRows::RowFrames* row : {&master, &limit}) {
        row->button[2] = 0.295;
        row->line[0] = 0.35;
    }
    // Only the second row's line is moved vertically; the first keeps the height from the common
    // table.
    limit.line[1] = 0.335;
    TuneRows::addGainRow(this, mode_->gains.parm(CLC::MasterP), master, controls_);
    TuneRows::addGainRow(this, mode_->gains.parm(CLC::LimitP), limit, controls_);

    const double upperLine[4] = {0.35, 0.56, 0.34, 0.12};
    const double upperBar[4] = {0.05, 0.69, 0.90, 0.075};
    controls_.push_back(new StrTextBox(7440, VFrame::fractions(0.05, 0.575, 0.295, 0.11), this));
    TuneRows::addNumberRow(this, mode_->upperLimitParm, upperLine, upperBar, controls_);
    upperUnits_ = unitBox(0.575);
    // addNumberRow leaves the scroll bar last, so inserting before the end puts the unit box
    // between edit line and bar, the order rebind counts on.
    controls_.insert(controls_.end() - 1, upperUnits_);

    const double lowerLine[4] = {0.35, 0.77, 0.34, 0.12};
    const double lowerBar[4] = {0.05, 0.90, 0.90, 0.075};
    controls_.push_back(new StrTextBox(7441, VFrame::fractions(0.05, 0.785, 0.295, 0.11), this));
    TuneRows::addNumberRow(this, mode_->lowerLimitParm, lowerLine, lowerBar, controls_);
    lowerUnits_ = unitBox(0.785);
    controls_.insert(controls_.end() - 1, lowerUnits_);
}

ClcTuneView::~ClcTuneView() = default;

bool ClcTuneView::rebind(VObject* model)
{
    auto* mode = cvCast<CLC>(model);
    if (model ? !mode : mode_ != nullptr)
        return false;
    // Only none for none succeeds here, as a group made without a mode has neither rows nor unit
    // boxes.
    if (!mode_ || !mode)
        return mode_ == mode;
    // The gain rows, then each limit row: caption, edit line, unit box, scroll bar.
    size_t at = 0;
    TuneRows::rebindGainRow(controls_, at, mode->gains.parm(CLC::MasterP));
    TuneRows::rebindGainRow(controls_, at, mode->gains.parm(CLC::LimitP));
    const auto rebindLimitRow = [this](size_t line, Number& number) {
        // The line's position is passed in; the unit box follows it, which puts the scroll bar two
        // places on.
        cvCast<VfyEditLineView>(controls_[line])->setupNumber(&number);
        cvCast<NumberScrollBar>(controls_[line + 2])->setupNumber(&number);
    };
    rebindLimitRow(at + 1, mode->upperLimitParm);
    rebindLimitRow(at + 5, mode->lowerLimitParm);
    Signal* limitChannel = mode->getLimitChannel();
    // The units come from the new mode's signal, and none is passed on when it has no limit
    // channel.
    OneOfList* units = limitChannel ? &limitChannel->unitList : nullptr;
    upperUnits_->setupOneOfList(units);
    lowerUnits_->setupOneOfList(units);
    mode_ = mode;
    return true;
}

TextBxView* ClcTuneView::unitBox(double y)
{
    const VFrame frame = VFrame::fractions(0.70, y, 0.29, 0.11);
    // Without a limit-channel signal there is no unit choice to show: the box stays empty.
    Signal* limitChannel = mode_->getLimitChannel();
    // The box is bound to the signal's own unit list, so a different limit channel shows up only
    // after a rebind or in a new group.
    return limitChannel ? new TextBxView(&limitChannel->unitList, frame, this) : new TextBxView(frame, this);
}
