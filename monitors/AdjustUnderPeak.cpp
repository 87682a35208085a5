/*
 * Fills the channel window with two rows: a selector bar over the channel choice and a view of the
 * chosen channel's underpeak detector. buildChannelRows makes the rows when rowsPending_ is set,
 * and channelSelected then moves the second row to another detector. The base class calls them in
 * that order from its list callback. The archive holds the system, the pending flag and the
 * choice; the detector is looked up again from the channel.
 */
#include "monitors/AdjustUnderPeak.h"

#include "control/ControlChannel.h"
#include "core/system/System.h"
#include "monitors/ChoiceRecord.h"
#include "monitors/UnderPeakView.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/WindowValues.h"

CV_REGISTER(AdjustUnderPeak, ChannelWindow)

namespace {
constexpr long kRecordVersion = 1;
constexpr int kWidth = 240;

UnderPeakDetector* underPeakOf(ControlChannel* channel)
{
    return channel ? cvCast<UnderPeakDetector>(channel->underPeakDetector) : nullptr;
}
} // namespace

AdjustUnderPeak::AdjustUnderPeak() { WindowValues::set(*this, "UNDERPK", 414, 6420, 2520); }

AdjustUnderPeak::AdjustUnderPeak(System* system, ApplicationViewManager* views, const VFont* viewFont,
                                 VMenuItem* menuItem, VButton* button)
    : ChannelWindow(system, views, viewFont, menuItem, button)
{
    WindowValues::set(*this, "UNDERPK", 414, 6420, 2520);
    bindChannelList();
}

AdjustUnderPeak::~AdjustUnderPeak() { ViewManager::destroyWindow(); }

UnderPeakView* AdjustUnderPeak::valuesView() const
{
    OrderedView* w = window();
    // While rows are pending, null is returned without looking at position 1, 0, where
    // buildChannelRows puts this view.
    return w && !rowsPending_ ? dynamic_cast<UnderPeakView*>(w->controlAt(1, 0)) : nullptr;
}

void AdjustUnderPeak::forgetSelection()
{
    ChannelWindow::forgetSelection();
    shownDetector_ = nullptr;
}

void AdjustUnderPeak::buildChannelRows()
{
    OrderedView* w = window();
    if (!w || !rowsPending_)
        return;
    // Cleared before the rows are made, so a nested call during the building returns at the test
    // above.
    rowsPending_ = 0;
    w->insertControlAt(w->keptOr<SelectorBar>(&channelChoice_, [&] {
        return new SelectorBar(&channelChoice_, 6421, VFrame(0, 0, kWidth, 24), w);
    }),
                       0, 0);
    // Recorded along with the new view, so the channelSelected call that follows in
    // channelListChanged finds no difference and skips the rebinding.
    selectedChannel_ = chosenChannel();
    shownDetector_ = underPeakOf(selectedChannel_);
    w->insertControlAt(w->keptOr<UnderPeakView>(shownDetector_,
                                                [&] { return new UnderPeakView(shownDetector_, w, kWidth, 110); }),
                       1, 0);
}

int AdjustUnderPeak::channelSelected(OneOfList&, MStatus*)
{
    OrderedView* w = window();
    if (!isViewValid() || !w)
        return 0;
    ControlChannel* chosen = chosenChannel();
    // The detector is compared as well as the channel: a channel that stays selected but has
    // another detector object must still be rebound.
    if (chosen != selectedChannel_ || underPeakOf(chosen) != shownDetector_) {
        selectedChannel_ = chosen;
        shownDetector_ = underPeakOf(chosen);
        if (UnderPeakView* v = valuesView())
            v->setDetector(shownDetector_);
    }
    // Sizing is skipped only for a window that is both visible and waiting for its layout; a
    // hidden one is sized at once.
    if (!(w->isVisible() && w->isLayoutPending()))
        w->setMaxSize();
    return 1;
}

void AdjustUnderPeak::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    // getFrom reads version, system, flag and choice in this same order, so a change here needs
    // the same change there.
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putLong(rowsPending_);
    ChoiceRecord::put(a, channelChoice_);
}

void AdjustUnderPeak::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    auto* system = a.getReferenceAs<System>();
    const long pending = a.getLong();
    if (!ChoiceRecord::get(a, channelChoice_))
        return;
    // Set before rebindAfterReading, whose list callback may build the rows and clear the flag
    // again. Any nonzero stored value becomes 1.
    rowsPending_ = pending ? 1 : 0;
    rebindAfterReading(system);
}

int AdjustUnderPeak::isEqual(const VObject* other) const
{
    const auto* o = cvCast<AdjustUnderPeak>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->rowsPending_ == rowsPending_ &&
                   channelChoice_.isEqual(&o->channelChoice_) && o->selectedChannel_ == selectedChannel_
               ? 1
               : 0;
}
