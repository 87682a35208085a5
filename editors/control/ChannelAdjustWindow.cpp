/*
 * Runs a window where choosing a channel supplies the list of objects, and choosing an object
 * decides which group stands below the two bars. Changes flow one way: channelListChanged calls
 * channelSelected, which sets the object list; objectListChanged then leads to objectSelected, and
 * that to showObject. A group that is busy is not deleted; rebuildPending_ remembers the work
 * until groupIdle runs it. The shown object and its watch are set and cleared together, so that a
 * deleted object is dropped along with its group.
 */
#include "editors/control/ChannelAdjustWindow.h"

#include "control/ControlChannel.h"
#include "core/system/System.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER_ABSTRACT(ChannelAdjustWindow, ViewManager)

namespace {
constexpr int kBarWidth = 260;
constexpr int kBarHeight = 24;
} // namespace

ChannelAdjustWindow::ChannelAdjustWindow()
{
    connectCallbacks();
}

ChannelAdjustWindow::ChannelAdjustWindow(System* system, ApplicationViewManager* views, const VFont* viewFont,
                                         VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    connectCallbacks();
    storeViewFont(viewFont);
}

ChannelAdjustWindow::~ChannelAdjustWindow()
{
    // The window goes first, while the choices its bars are built on and the callbacks still
    // exist.
    destroyWindow();
    disconnectCallbacks();
    channelWatch_.release();
    objectWatch_.release();
}

void ChannelAdjustWindow::connectCallbacks()
{
    for (OneOfList* choice : {&objectChoice_, &channelChoice_}) {
        // The lock state found is put back afterwards, so connecting leaves a locked choice
        // locked.
        const int locked = choice->isLocked();
        choice->lock(0);
        if (choice == &objectChoice_) {
            choice->conSelectionChangeCB(this, &ChannelAdjustWindow::objectSelected);
            choice->conSetupChangeCB(this, &ChannelAdjustWindow::objectListChanged);
        } else {
            choice->conSelectionChangeCB(this, &ChannelAdjustWindow::channelSelected);
            choice->conSetupChangeCB(this, &ChannelAdjustWindow::channelListChanged);
        }
        choice->lock(locked);
    }
}

void ChannelAdjustWindow::disconnectCallbacks()
{
    objectChoice_.disconSelectionChangeCB(this, &ChannelAdjustWindow::objectSelected);
    objectChoice_.disconSetupChangeCB(this, &ChannelAdjustWindow::objectListChanged);
    channelChoice_.disconSelectionChangeCB(this, &ChannelAdjustWindow::channelSelected);
    channelChoice_.disconSetupChangeCB(this, &ChannelAdjustWindow::channelListChanged);
}

void ChannelAdjustWindow::attachSystem(System* system)
{
    // The first System wins; a later call changes neither it nor the selection.
    if (system_ || !system)
        return;
    system_ = system;
    channelChoice_.setList(channelList(*system_));
}

OrderedView* ChannelAdjustWindow::orderedWindow() const
{
    return cvCast<OrderedView>(getWindow());
}

VWindow* ChannelAdjustWindow::group() const
{
    OrderedView* w = orderedWindow();
    // The two bars fill rows 0 and 1, so a group exists only when there are at least three rows.
    return w && w->getNumRows() > GroupRow ? w->controlAt(GroupRow, 0) : nullptr;
}

int ChannelAdjustWindow::isViewValid()
{
    return hasItems(channelChoice_) ? 1 : 0;
}

int ChannelAdjustWindow::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    // These resets must come before channelListChanged: the flag makes buildContents create the
    // bars, and with no shown object the current selection counts as new and gets its group.
    barsPending_ = 1;
    forgetShown();
    shownChannel_ = nullptr;
    channelWatch_.release();
    channelListChanged(channelChoice_, nullptr);
    // A visible window with a layout pending is left to that layout; otherwise it is laid out
    // here.
    if (!(window->isVisible() && window->isLayoutPending()))
        window->relayout();
    return 1;
}

int ChannelAdjustWindow::viewClosed()
{
    barsPending_ = 1;
    // The group goes with the window; a window handed over to the next manager (File >
    // Open) keeps its rows on the screen for that manager to bind again.
    VWindow* window = getWindow();
    if (window && window->getManager() != this) {
        // Cleared before the watch is released: the watch's callback acts only while an object is
        // shown, so it cannot remove the rows left on the screen.
        shownObject_ = nullptr;
        objectWatch_.release();
        shownObjectChanged();
    } else {
        forgetShown();
    }
    return ViewManager::viewClosed();
}

int ChannelAdjustWindow::channelListChanged(Parameter& changed, MStatus*)
{
    if (!cvCast<OneOfList>(&changed))
        return 0;
    if (!isViewValid()) {
        setValidity();
        destroyWindow();
        forgetShown();
        return 1;
    }
    setValidity();
    OrderedView* window = orderedWindow();
    if (!window)
        return 1;
    // A locked choice means its list is still changing, so contents stay as they are until a call
    // finds it unlocked.
    if (channelChoice_.isLocked()) {
        window->enable(0);
        return 1;
    }
    buildContents();
    // Called directly so that the object list is derived again even if the same channel is still
    // selected.
    channelSelected(channelChoice_, nullptr);
    window->enable(1);
    return 1;
}

void ChannelAdjustWindow::buildContents()
{
    OrderedView* window = orderedWindow();
    if (!window || !barsPending_)
        return;
    // Cleared at once, so later list changes reuse the bars instead of inserting a second pair.
    barsPending_ = 0;
    const VFrame bar = VFrame::fromSize(kBarWidth, kBarHeight);
    window->insertControlAt(
        window->keptOr<SelectorBar>(&channelChoice_, [&] { return new SelectorBar(&channelChoice_, 7402, bar, window); }),
        ChannelRow, 0);
    window->insertControlAt(window->keptOr<SelectorBar>(&objectChoice_, [&] {
        return new SelectorBar(&objectChoice_, objectTitleId(), bar, window);
    }),
                            ObjectRow, 0);
}

int ChannelAdjustWindow::channelSelected(OneOfList&, MStatus*)
{
    if (!isViewValid())
        return 0;
    auto* channel = cvCast<ControlChannel>(channelChoice_.getSelectedObject());
    shownChannel_ = channel;
    channelWatch_.bind(channel);
    // The object list is handed over again even for the same channel.
    objectChoice_.setList(channel ? objectList(*channel) : nullptr);
    return 1;
}

int ChannelAdjustWindow::objectListChanged(Parameter& changed, MStatus*)
{
    OrderedView* window = orderedWindow();
    if (!cvCast<OneOfList>(&changed) || !window)
        return 0;
    if (hasItems(objectChoice_) && window->getNumRows() > ObjectRow) {
        if (auto* bar = cvCast<SelectorBar>(window->controlAt(ObjectRow, 0))) {
            // The bar is set up again only after the lock is gone; until then it is merely
            // disabled.
            if (objectChoice_.isLocked()) {
                bar->enable(0);
            } else {
                bar->setup(&objectChoice_);
                bar->enable(1);
            }
        }
    }
    // Runs for an empty list too, which is how the group of the last object gets removed.
    objectSelected(objectChoice_, nullptr);
    return 1;
}

bool ChannelAdjustWindow::shownObjectGone() const
{
    auto* watched = cvCast<Parameter>(shownObject_);
    return shownObject_ && (objectWatch_.get() != watched || watched->isDeleting());
}

int ChannelAdjustWindow::objectSelected(OneOfList&, MStatus*)
{
    OrderedView* window = orderedWindow();
    if (!window)
        return 0;
    // Comes before the pointer comparison below, since a new object could lie at the address of a
    // deleted one and pass for it.
    if (shownObjectGone())
        forgetShown();
    if (hasItems(objectChoice_)) {
        VObject* selected = objectChoice_.getSelectedObject();
        // The pending flag forces a rebuild even though the selected object is the same as the one
        // shown.
        if (selected != shownObject_ || rebuildPending_)
            showObject(selected);
    } else if (!groupBusy(group())) {
        forgetShown();
    } else {
        // The list is empty but the group is busy, so its removal waits for groupIdle.
        rebuildPending_ = true;
    }
    if (!(window->isVisible() && window->isLayoutPending()))
        window->relayout();
    return 1;
}

void ChannelAdjustWindow::showObject(VObject* object)
{
    OrderedView* window = orderedWindow();
    if (groupBusy(group())) {
        // The group is on the stack (an auto-tuning run): it goes when the run ends.
        rebuildPending_ = true;
        return;
    }
    // From here the request is being served; clearing the flag keeps groupIdle from building the
    // same group twice.
    rebuildPending_ = false;
    removeGroup();
    shownObject_ = object;
    objectWatch_.bind(cvCast<Parameter>(object));
    // The kind may make no group for an object; the window then ends after the object bar, though
    // the object still counts as shown.
    if (VWindow* made = object && window ? makeGroup(object, window) : nullptr)
        window->insertControlAt(made, GroupRow, 0);
    // Told last, so an override that asks for group() already finds the new one.
    shownObjectChanged();
}

void ChannelAdjustWindow::removeGroup()
{
    OrderedView* window = orderedWindow();
    // The control taken out of the window belongs to the caller, so it is deleted here.
    if (window && window->getNumRows() > GroupRow)
        delete window->removeControlAt(GroupRow, 0);
}

void ChannelAdjustWindow::forgetShown()
{
    // A busy group stays in its row, though the object behind it is forgotten.
    if (!groupBusy(group()))
        removeGroup();
    shownObject_ = nullptr;
    objectWatch_.release();
    shownObjectChanged();
}

void ChannelAdjustWindow::rebuildGroup()
{
    if (!orderedWindow())
        return;
    // Set first because objectSelected skips an unchanged object. If the group is busy, the flag
    // stays set and groupIdle finishes the rebuild.
    rebuildPending_ = true;
    objectSelected(objectChoice_, nullptr);
}

void ChannelAdjustWindow::groupIdle()
{
    if (rebuildPending_ && orderedWindow())
        objectSelected(objectChoice_, nullptr);
}

void ChannelAdjustWindow::putOwnPart(VArchiver& a)
{
    // getOwnPart reads these three values in the same order, so a change here needs the same
    // change there.
    a.putObject(system_);
    a.putLong(barsPending_);
    a.putObject(&channelChoice_);
}

void ChannelAdjustWindow::getOwnPart(VArchiver& a)
{
    // A record without a System reference leaves the present one in place.
    if (System* s = a.getReferenceAs<System>())
        system_ = s;
    const long pending = a.getLong();
    barsPending_ = pending ? 1 : 0;
    a.getObject(&channelChoice_);
    if (!a.ok() || !system_)
        return;
    // The record holds the choice's entry, not the list (the System's): the choice is
    // bound to the list again with the same entry selected, which derives the shown
    // channel and its object list.
    const Text name = channelChoice_.getSelectedName();
    // Name and index are both taken before setList replaces the selection they describe.
    const int index = channelChoice_.getSelectedIndex();
    GenList* list = channelList(*system_);
    // The name goes before the index, as entries may have moved. A saved index of 3 with an
    // unknown name falls back to 0 in a list of two, but stays 3 in a list of five.
    if (list && list->getIndexOfName(name) >= 0)
        channelChoice_.setList(list, name);
    else
        channelChoice_.setList(list, index >= 0 && list && index < list->getCount() ? index : 0);
    channelSelected(channelChoice_, nullptr);
}

int ChannelAdjustWindow::ownPartEqual(const ChannelAdjustWindow& o) const
{
    if (o.system_ != system_ || o.barsPending_ != barsPending_ || !o.channelChoice_.isEqual(&channelChoice_))
        return 0;
    // If either side shows no channel, the two are equal only when neither does; otherwise the
    // channels are compared by content.
    if (!o.shownChannel_ || !shownChannel_)
        return o.shownChannel_ == shownChannel_ ? 1 : 0;
    return shownChannel_->isEqual(o.shownChannel_);
}
