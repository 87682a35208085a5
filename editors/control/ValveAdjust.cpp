/*
 * Turns a chain of choices into the rows of a window: channel list, selected channel, drive-type
 * choice, valve driver, panel. Each handler connects the next link and calls the next handler
 * directly, so one call of channelListChanged brings the whole chain up to date; opening the
 * window and reading a record both rely on this. The pointers to the watched objects record what
 * is connected, and are cleared on disconnecting, so that disconnecting twice does nothing.
 */
#include "editors/control/ValveAdjust.h"

#include "control/ControllerCtrlChan.h"
#include "control/valves/ValveDriver.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/system/System.h"
#include "editors/control/ControlWindowText.h"
#include "platform/parameters/GenList.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(ValveAdjust, ViewManager)

namespace {
enum : int { SelectorRow = 0, PanelRow = 1, SetupRow = 2 };
} // namespace

ValveAdjust::ValveAdjust()
{
    initialize();
}

ValveAdjust::ValveAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                         VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button)
{
    // Connects the callbacks before bindSystem sets the list, so a change reported during that
    // step already has its handler.
    initialize();
    storeViewFont(viewFont);
    bindSystem(system);
}

ValveAdjust::~ValveAdjust()
{
    // The window goes first, then the connections, and the list last, so releasing it cannot call
    // back into a manager being destroyed.
    destroyWindow();
    unwatchChannelChoice();
    forgetChannel();
    channelChoice_.releaseList();
}

void ValveAdjust::initialize()
{
    ControlWindowText::initialize(*this, ControlWindowText::kValveAdjust);
    watchChannelChoice();
}

void ValveAdjust::bindSystem(System* system)
{
    // The first system stays: a later call with another one is ignored.
    if (!system || system_)
        return;
    system_ = system;
    channelChoice_.setList(system_->channelValidList);
}

void ValveAdjust::watchChannelChoice()
{
    channelChoice_.conSetupChangeCB(this, &ValveAdjust::channelListChanged);
    channelChoice_.conSelectionChangeCB(this, &ValveAdjust::channelSelected);
}

void ValveAdjust::unwatchChannelChoice()
{
    channelChoice_.disconSelectionChangeCB(this, &ValveAdjust::channelSelected);
    channelChoice_.disconSetupChangeCB(this, &ValveAdjust::channelListChanged);
}

int ValveAdjust::hasChannels() const
{
    return channelChoice_.getList() && channelChoice_.getList()->getCount() > 0 ? 1 : 0;
}

OrderedView* ValveAdjust::window() const
{
    // Null without a window, which is why the callers test the result.
    return dynamic_cast<OrderedView*>(getWindow());
}

void ValveAdjust::setContentsEnabled(bool on)
{
    if (OrderedView* w = window())
        w->enable(on ? 1 : 0);
}

// ---- Watching ----

void ValveAdjust::unwatchDriveType()
{
    if (driveTypeChoice_) {
        driveTypeChoice_->disconSelectionChangeCB(this, &ValveAdjust::driverChanged);
        driveTypeChoice_->disconSetupChangeCB(this, &ValveAdjust::watchDriveType);
    }
    driveTypeChoice_ = nullptr;
}

void ValveAdjust::unwatchDriver()
{
    if (valveDriver_) {
        valveDriver_->setupTrigger.disconTrigFireCB(this, &ValveAdjust::setupRequested);
        valveDriver_->disconSetupChangeCB(this, &ValveAdjust::driverSetupChanged);
    }
    valveDriver_ = nullptr;
}

void ValveAdjust::forgetChannel()
{
    // Works from the far end of the chain back to the channel.
    unwatchDriver();
    unwatchDriveType();
    selectedChannel_ = nullptr;
}

// ---- Callbacks ----

int ValveAdjust::channelListChanged(Parameter& choice, MStatus*)
{
    if (&choice != &channelChoice_)
        return 0;
    // A channel that left the list may be going: no call reaches it any more.
    GenList* list = channelChoice_.getList();
    // Comes before the validity test, so the channel is forgotten even when the list has become
    // empty and the window is about to go.
    if (selectedChannel_ && (!list || list->getIndexOfItem(selectedChannel_) < 0)) {
        forgetChannel();
        dropRows(PanelRow);
    }
    if (!isViewValid()) {
        setValidity();
        destroyWindow();
        return 1;
    }
    setValidity();
    if (!getWindow())
        return 1;
    // A locked choice leaves the rows in place but disabled. The next call that finds it unlocked
    // takes up the selection and enables them again.
    if (channelChoice_.isLocked()) {
        setContentsEnabled(false);
        return 1;
    }
    buildSelectorBar();
    channelSelected(channelChoice_, nullptr);
    setContentsEnabled(true);
    return 1;
}

void ValveAdjust::buildSelectorBar()
{
    OrderedView* w = window();
    // One bar per window: createWindow sets the flag to 1, the first build clears it, and later
    // list changes return here.
    if (!w || selectorBarPending_ != 1)
        return;
    selectorBarPending_ = 0;
    w->insertControlAt(w->keptOr<SelectorBar>(&channelChoice_, [&] {
        return new SelectorBar(&channelChoice_, 8402, VFrame::fromSize(300, 24), w);
    }),
                       SelectorRow, 0);
}

int ValveAdjust::channelSelected(OneOfList&, MStatus*)
{
    if (!isViewValid() || !getWindow())
        return 0;
    auto* channel = cvCast<ControlChannel>(channelChoice_.getSelectedObject());
    // Picking the same channel again leaves its rows and connections alone.
    if (channel != selectedChannel_) {
        forgetChannel();
        // Must be set before watchDriveType, which runs on into driverChanged, and that reads the
        // driver from selectedChannel_.
        selectedChannel_ = channel;
        if (channel)
            watchDriveType(channel->driveTypeChoice, nullptr);
        else
            dropRows(PanelRow);
    }
    return 1;
}

// Called directly for a newly selected channel, and as the setup callback of the choice already
// watched. In the second case the connections stand and only the lock and the driver are looked at
// again.
int ValveAdjust::watchDriveType(Parameter& parm, MStatus*)
{
    auto* choice = cvCast<OneOfList>(&parm);
    if (!choice)
        return 0;
    if (choice->isDeleting()) {
        // The channel is going with its choice: forget both, watch nothing of them.
        if (choice == driveTypeChoice_) {
            forgetChannel();
            dropRows(PanelRow);
        }
        return 1;
    }
    if (choice != driveTypeChoice_) {
        unwatchDriveType();
        driveTypeChoice_ = choice;
        driveTypeChoice_->conSelectionChangeCB(this, &ValveAdjust::driverChanged);
        driveTypeChoice_->conSetupChangeCB(this, &ValveAdjust::watchDriveType);
    }
    if (driveTypeChoice_->isLocked()) {
        setContentsEnabled(false);
    } else {
        driverChanged(*driveTypeChoice_, nullptr);
        setContentsEnabled(true);
    }
    return 1;
}

int ValveAdjust::driverChanged(OneOfList&, MStatus*)
{
    auto* channel = cvCast<ControllerCtrlChan>(selectedChannel_);
    if (!channel)
        return 0;
    ValveDriver* driver = channel->valveDriver;
    // Only a different driver changes the connections. The rows below are rebuilt either way, so
    // an open setup container closes even when the driver is the same.
    if (driver != valveDriver_) {
        unwatchDriver();
        valveDriver_ = driver;
        if (valveDriver_) {
            valveDriver_->setupTrigger.conTrigFireCB(this, &ValveAdjust::setupRequested);
            valveDriver_->conSetupChangeCB(this, &ValveAdjust::driverSetupChanged);
        }
    }
    OrderedView* w = window();
    if (!w)
        return 1;
    dropRows(PanelRow);
    if (valveDriver_)
        if (auto* panel = dynamic_cast<VWindow*>(valveDriver_->makeView(w, ValveDriver::ViewAdjust)))
            w->insertControlAt(panel, PanelRow, 0);
    // A layout already pending on a visible window is left to run; otherwise the rows are laid out
    // now.
    if (!(w->isVisible() && w->isLayoutPending()))
        w->relayout();
    return 1;
}

int ValveAdjust::setupRequested(Trigger&, MStatus*)
{
    OrderedView* w = window();
    if (!w)
        return 1;
    // The button opens the container; a second press leaves the one shown.
    if (w->getNumRows() < SetupRow + 1 && valveDriver_)
        if (auto* setup = dynamic_cast<VWindow*>(valveDriver_->makeView(w, ValveDriver::ViewSetup)))
            w->insertControlAt(setup, SetupRow, 0);
    if (!(w->isVisible() && w->isLayoutPending()))
        w->relayout();
    return 1;
}

int ValveAdjust::driverSetupChanged(Parameter& parm, MStatus* status)
{
    auto* driver = cvCast<ValveDriver>(&parm);
    if (!driver)
        return 0;
    // A report from a driver no longer watched must not take down the present panel.
    if (driver == valveDriver_ && driver->isDeleting()) {
        // The channel and its drive-type choice stay watched, so a later type change can bring in
        // the next driver's panel.
        unwatchDriver();
        // Its panels are bound to what goes with it.
        dropRows(PanelRow);
    }
    if (status)
        status->clear();
    return 1;
}

void ValveAdjust::dropRows(int from)
{
    OrderedView* w = window();
    if (!w)
        return;
    // Goes from the last row up, so a removal does not shift rows still to be visited. With three
    // rows and `from` 1 it removes row 2, then row 1. The second condition keeps the selector bar
    // even for `from` 0. A removed control is deleted here.
    for (int row = w->getNumRows() - 1; row >= from && row > SelectorRow; --row)
        delete w->removeControlAt(row, 0);
}

// ---- The window ----

int ValveAdjust::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* w = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    // The new window has no selector bar yet.
    selectorBarPending_ = 1;
    // Watching starts afresh with the rows.
    forgetChannel();
    // With the channel just forgotten, channelSelected sees any selection as new, and so connects
    // its drive type and builds the panel. Had the old channel been kept, the window would open
    // without one.
    channelListChanged(channelChoice_, nullptr);
    w->show();
    return 1;
}

int ValveAdjust::viewClosed()
{
    selectorBarPending_ = 1;
    // selectedChannel_ is left as it is; createWindow clears it before the next window is filled.
    unwatchDriver();
    unwatchDriveType();
    return ViewManager::viewClosed();
}

void ValveAdjust::destroyWindow()
{
    // Also reached with no window open, for example from the destructor; the flag and the watching
    // are then left alone.
    if (getWindow()) {
        selectorBarPending_ = 1;
        unwatchDriver();
        unwatchDriveType();
    }
    ViewManager::destroyWindow();
}

// ---- Record ----

void ValveAdjust::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    // getFrom reads the fields in this same order: version, system, flag, choice.
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putLong(selectorBarPending_);
    a.putObject(&channelChoice_, 1);
}

void ValveAdjust::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!ControlWindowText::readVersion(a, classInfo(), kRecordVersion, kRecordVersion))
        return;
    bindSystem(a.getReferenceAs<System>());
    // Stored as exactly 0 or 1, because buildSelectorBar compares the flag with 1.
    selectorBarPending_ = a.getLong() ? 1 : 0;
    a.getObject(&channelChoice_);
    // A failed read ends before any handler runs on the choice.
    if (!a.ok())
        return;
    channelListChanged(channelChoice_, nullptr);
    if (hasChannels()) {
        // A negative index means nothing is selected, and the first channel is then taken: -1
        // becomes 0, while 2 stays 2.
        const int index = channelChoice_.getSelectedIndex();
        channelChoice_.setSelectedIndex(index >= 0 ? index : 0);
    }
}

int ValveAdjust::isEqual(const VObject* other) const
{
    const auto* o = cvCast<ValveAdjust>(other);
    if (!o || !ViewManager::isEqual(other) || o->system_ != system_ ||
        o->selectorBarPending_ != selectorBarPending_ || !o->channelChoice_.isEqual(&channelChoice_))
        return 0;
    // Two managers without a channel are equal here, and one with a channel differs from one
    // without. Two channels are compared by content, whereas the systems above must be the same
    // object.
    if (!selectedChannel_ || !o->selectedChannel_)
        return selectedChannel_ == o->selectedChannel_ ? 1 : 0;
    return selectedChannel_->isEqual(o->selectedChannel_);
}
