/*
 * Lets the user pick a control channel and then one of its modes, and binds the error detector
 * views to them. channelSelected hands the channel's mode list to modeChoice_; modeListChanged
 * then builds or removes the mode rows, and modeSelected points the limits view at the chosen
 * mode. Rows 0 and 1 belong to the channel, rows 2 and 3 to the mode. A pending flag for each pair
 * is 1 while its rows are not built, and the code checks it before touching them.
 */
#include "monitors/ErrDetAdjust.h"

#include "control/ControlChannel.h"
#include "control/ErrorCtrlMode.h"
#include "core/objects/NonCLCValidGenList.h"
#include "core/system/System.h"
#include "monitors/AdjustErrorDetectorView.h"
#include "monitors/ChoiceRecord.h"
#include "monitors/ErrorDetActionView.h"
#include "outputs/detectors/ErrorDetector.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/WindowValues.h"

CV_REGISTER(ErrDetAdjust, ChannelWindow)

namespace {
constexpr long kRecordVersion = 1;
constexpr int kWidth = 242;

// Gives null for a null channel and for a detector of another type, so callers can pass the result
// straight to the view.
ErrorDetector* errorDetectorOf(ControlChannel* channel)
{
    return channel ? cvCast<ErrorDetector>(channel->errorDetector) : nullptr;
}
} // namespace

ErrDetAdjust::ErrDetAdjust() { initialize(); }

ErrDetAdjust::ErrDetAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem,
                           VButton* button)
    : ChannelWindow(system, views, viewFont, menuItem, button)
{
    initialize();
    // Comes after initialize, so that a channel selection from here on finds the mode callbacks
    // connected.
    bindChannelList();
}

// The window goes first, while modeChoice_, which its selector bar uses, still exists.
ErrDetAdjust::~ErrDetAdjust()
{
    ViewManager::destroyWindow();
    modeChoice_.disconSetupChangeCB(this, &ErrDetAdjust::modeListChanged);
    modeChoice_.disconSelectionChangeCB(this, &ErrDetAdjust::modeSelected);
}

// The mode callbacks stay connected for the life of the object, not just of the window, so both
// handlers must cope with a missing window.
void ErrDetAdjust::initialize()
{
    WindowValues::set(*this, "ERROR", 413, 6401, 2519);
    modeChoice_.conSetupChangeCB(this, &ErrDetAdjust::modeListChanged);
    modeChoice_.conSelectionChangeCB(this, &ErrDetAdjust::modeSelected);
}

// Null while the channel rows are pending, when row 1 cannot be relied on to hold the view.
ErrorDetActionView* ErrDetAdjust::actionView() const
{
    OrderedView* w = window();
    return w && !channelRowsPending_ ? dynamic_cast<ErrorDetActionView*>(w->controlAt(1, 0)) : nullptr;
}

AdjustErrorDetectorView* ErrDetAdjust::valuesView() const
{
    OrderedView* w = window();
    return w && !modeRowsPending_ ? dynamic_cast<AdjustErrorDetectorView*>(w->controlAt(3, 0)) : nullptr;
}

void ErrDetAdjust::setRowsPending()
{
    channelRowsPending_ = 1;
    modeRowsPending_ = 1;
}

// The mode belongs to the channel being forgotten, so it is dropped with it.
void ErrDetAdjust::forgetSelection()
{
    ChannelWindow::forgetSelection();
    selectedMode_ = nullptr;
}

void ErrDetAdjust::buildChannelRows()
{
    OrderedView* w = window();
    if (!w || !channelRowsPending_)
        return;
    selectedChannel_ = chosenChannel();
    w->insertControlAt(w->keptOr<SelectorBar>(&channelChoice_, [&] {
        return new SelectorBar(&channelChoice_, 6402, VFrame::fromSize(kWidth, 24), w);
    }),
                       0, 0);
    ErrorDetector* detector = errorDetectorOf(selectedChannel_);
    w->insertControlAt(
        w->keptOr<ErrorDetActionView>(detector, [&] { return new ErrorDetActionView(detector, w, kWidth, 42); }), 1,
        0);
    // Cleared once both rows are in place; buildModeRows refuses to work until then.
    channelRowsPending_ = 0;
}

// The mode list follows the channel even without a window. The result is 1 only when the channel
// rows exist and could be updated.
int ErrDetAdjust::channelSelected(OneOfList&, MStatus*)
{
    if (!isViewValid())
        return 0;
    selectedChannel_ = chosenChannel();
    // The channel's error-based modes (PIDF, CASC); its first is selected.
    modeChoice_.setList(selectedChannel_ ? selectedChannel_->nonClcModes : nullptr);
    // Without a list the handler is called directly, so that the old channel's mode is cleared and
    // its rows go.
    if (!selectedChannel_ || !selectedChannel_->nonClcModes)
        modeListChanged(modeChoice_, nullptr);
    if (!window() || channelRowsPending_)
        return 0;
    if (ErrorDetActionView* v = actionView()) {
        v->setDetector(errorDetectorOf(selectedChannel_));
        v->enable(1);
    }
    return 1;
}

// Handles three states: an empty list clears the mode and removes its rows, a locked one removes
// the rows but keeps selectedMode_, and a filled, unlocked one shows them.
int ErrDetAdjust::modeListChanged(Parameter& p, MStatus*)
{
    if (!cvCast<OneOfList>(&p))
        return 0;
    OrderedView* w = window();
    // Tested before the window check, so selectedMode_ is cleared even when no window exists.
    if (!modeChoice_.getList() || modeChoice_.getCount() == 0) {
        selectedMode_ = nullptr;
        if (w) {
            removeModeRows();
            if (!(w->isVisible() && w->isLayoutPending()))
                if (!(w->isVisible() && w->isLayoutPending()))
            if (!(w->isVisible() && w->isLayoutPending()))
        w->setMaxSize();
        }
        return 1;
    }
    if (!w)
        return 1;
    if (modeChoice_.isLocked()) {
        removeModeRows();
        if (!(w->isVisible() && w->isLayoutPending()))
            if (!(w->isVisible() && w->isLayoutPending()))
        w->setMaxSize();
        return 1;
    }
    buildModeRows();
    // buildModeRows does nothing when the rows already exist, so this call is what moves them to
    // the new list's selected mode.
    modeSelected(modeChoice_, nullptr);
    return 1;
}

// Waits for the channel rows, because rows 2 and 3 go below rows 0 and 1.
void ErrDetAdjust::buildModeRows()
{
    OrderedView* w = window();
    if (!w || !modeRowsPending_ || channelRowsPending_)
        return;
    selectedMode_ = cvCast<ErrorCtrlMode>(modeChoice_.getSelectedObject());
    w->insertControlAt(w->keptOr<SelectorBar>(&modeChoice_, [&] {
        return new SelectorBar(&modeChoice_, 6403, VFrame(0, 0, kWidth, 24), w);
    }),
                       2, 0);
    w->insertControlAt(w->keptOr<AdjustErrorDetectorView>(selectedMode_, [&] {
        return new AdjustErrorDetectorView(selectedMode_, w, kWidth, 61);
    }),
                       3, 0);
    modeRowsPending_ = 0;
}

void ErrDetAdjust::removeModeRows()
{
    OrderedView* w = window();
    if (!w || modeRowsPending_)
        return;
    // Row 3 goes first, so removing it cannot shift row 2. The removed controls are deleted here.
    delete w->removeControlAt(3, 0);
    delete w->removeControlAt(2, 0);
    modeRowsPending_ = 1;
}

int ErrDetAdjust::modeSelected(OneOfList&, MStatus*)
{
    OrderedView* w = window();
    if (!w)
        return 0;
    // While the rows are pending the choice is not recorded here; buildModeRows reads it when it
    // makes them.
    if (modeChoice_.getCount() > 0 && !modeRowsPending_) {
        selectedMode_ = cvCast<ErrorCtrlMode>(modeChoice_.getSelectedObject());
        if (AdjustErrorDetectorView* v = valuesView())
            v->setMode(selectedMode_);
    }
    if (!(w->isVisible() && w->isLayoutPending()))
        w->setMaxSize();
    return 1;
}

void ErrDetAdjust::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(kRecordVersion);
    a.putObject(system_);
    ChoiceRecord::put(a, channelChoice_);
    ChoiceRecord::put(a, modeChoice_);
}

void ErrDetAdjust::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    // Held in a local until both choices are read, so a failed record leaves system_ as it was.
    // The channel choice must be read first, as putTo writes it.
    auto* system = a.getReferenceAs<System>();
    if (!ChoiceRecord::get(a, channelChoice_) || !ChoiceRecord::get(a, modeChoice_))
        return;
    rebindAfterReading(system);
}

// The pending flags count too, so a window with its rows built differs from one still waiting for
// them.
int ErrDetAdjust::isEqual(const VObject* other) const
{
    const auto* o = cvCast<ErrDetAdjust>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ &&
                   o->channelRowsPending_ == channelRowsPending_ && o->modeRowsPending_ == modeRowsPending_ &&
                   channelChoice_.isEqual(&o->channelChoice_) && o->selectedChannel_ == selectedChannel_ &&
                   o->selectedMode_ == selectedMode_ && modeChoice_.isEqual(&o->modeChoice_)
               ? 1
               : 0;
}
