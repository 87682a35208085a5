/*
 * Lays out a scope's settings as rows of labels and controls: enable state, sweep mode, trace and
 * refresh times, and a signal choice for each channel row. The constructor makes the controls
 * unbound and leaves the binding to bind(), which setScope() and rebind() use too, so every
 * control is attached in one place. bind() accepts a null scope and then detaches them all.
 */
#include "monitors/ScopeDefView.h"

#include "core/objects/MutexGenList.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "platform/viewutil/ChoiceBox.h"
#include "platform/viewutil/StrTextBox.h"
#include "platform/viewutil/TextBxView.h"
#include "platform/viewutil/VfyEditLineView.h"

CV_REGISTER(ScopeDefView, CtrlGroupBox)

namespace {
// Gives null for no scope, no channel list, a row past the end or an item of another class. With
// two channels, rows 0 and 1 can yield a channel and row 2 gives null.
ScopeChannel* channelOf(CvScope* scope, int row)
{
    return scope && scope->channelList && row < scope->channelList->getCount()
               ? cvCast<ScopeChannel>(scope->channelList->getItemAt(row))
               : nullptr;
}
} // namespace

ScopeDefView::ScopeDefView(CvScope* scope, QWidget* parent, int width, int height)
    : CtrlGroupBox(10401, VFrame::fromSize(width, height), parent)
{
    new StrTextBox(10402, VFrame::fractions(0.02, 0.11, 0.315, 0.11), this);
    enable_ = new TextChoiceBox(nullptr, VFrame::fractions(0.35, 0.105, 0.625, 0.11), this);
    new StrTextBox(10403, VFrame::fractions(0.02, 0.225, 0.315, 0.11), this);
    sweep_ = new TextChoiceBox(nullptr, VFrame::fractions(0.35, 0.22, 0.625, 0.11), this);
    new StrTextBox(10405, VFrame::fractions(0.02, 0.36, 0.315, 0.115), this);
    // The cast gives the null pointer a type, which selects the constructor taking a Number.
    trace_ =
        new VfyEditLineView(static_cast<Number*>(nullptr), VFrame::fractions(0.35, 0.355, 0.34, 0.11), this);
    traceUnit_ = new TextBxView(nullptr, 1, VFrame::fractions(0.7, 0.355, 0.28, 0.115), this);
    new StrTextBox(10404, VFrame::fractions(0.02, 0.48, 0.315, 0.115), this);
    refresh_ =
        new VfyEditLineView(static_cast<Number*>(nullptr), VFrame::fractions(0.35, 0.475, 0.34, 0.11), this);
    refreshUnit_ = new TextBxView(nullptr, 1, VFrame::fractions(0.7, 0.475, 0.28, 0.115), this);
    // The last label stands level with its box, clear of the label above it.
    const double labelY[] = {0.62, 0.735, 0.845};
    // Both tables need an entry for each of the kChannelRows rows. The last box ends at 0.845 +
    // 0.11 = 0.955, within the group.
    const double boxY[] = {0.615, 0.73, 0.845};
    for (int row = 0; row < kChannelRows; ++row) {
        // The channel labels are the channels' names in the scope the group is made for.
        ScopeChannel* channel = channelOf(scope, row);
        const Text name = channel ? channel->getName() : Text();
        channelLabels_[static_cast<size_t>(row)] =
            new StrTextBox(name, VFrame::fractions(0.02, labelY[row], 0.315, 0.11), this);
        channels_[static_cast<size_t>(row)] =
            new TextChoiceBox(nullptr, VFrame::fractions(0.35, boxY[row], 0.625, 0.11), this);
    }
    // Must come last, as bind() uses every control made above without testing for null.
    bind(scope);
}

ScopeDefView::~ScopeDefView() = default;

void ScopeDefView::setScope(CvScope* scope)
{
    // The same scope again leaves the controls untouched. For another one only the bindings move;
    // label texts are written by the constructor and rebind().
    if (scope == scope_)
        return;
    bind(scope);
}

bool ScopeDefView::rebind(VObject* model)
{
    auto* scope = cvCast<CvScope>(model);
    // An object of another class is refused, and null is accepted only when no scope is shown. The
    // test precedes the label changes, so a refused model alters nothing.
    if (!scope && (model || scope_))
        return false;
    // The channel labels name the channels of the scope shown.
    for (int row = 0; row < kChannelRows; ++row) {
        ScopeChannel* channel = channelOf(scope, row);
        channelLabels_[static_cast<size_t>(row)]->putText(channel ? channel->getName() : Text());
    }
    bind(scope);
    return true;
}

void ScopeDefView::bind(CvScope* scope)
{
    scope_ = scope;
    enable_->setup(scope ? &scope->enableState : nullptr);
    // "Sweep Type:" offers the sweep mode: single or continuous sweeps.
    sweep_->setup(scope ? &scope->sweepModeList : nullptr);
    trace_->setupNumber(scope ? &scope->traceTimeNumber : nullptr);
    traceUnit_->setupNumber(scope ? &scope->traceTimeNumber : nullptr, 1);
    refresh_->setupNumber(scope ? &scope->refreshTimeNumber : nullptr);
    refreshUnit_->setupNumber(scope ? &scope->refreshTimeNumber : nullptr, 1);
    for (int row = 0; row < kChannelRows; ++row) {
        ScopeChannel* channel = channelOf(scope, row);
        TextChoiceBox* box = channels_[static_cast<size_t>(row)];
        box->setup(channel ? &channel->signalList : nullptr);
        // A row without a channel stays visible but disabled, and is enabled again once a scope
        // with that channel is bound.
        box->setEnabled(channel != nullptr);
    }
}
