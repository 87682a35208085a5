/*
 * Keeps a detector window in step with a choice of one channel. A setup change of the choice
 * updates the validity, builds pending rows and then runs the selection step, while a pick goes
 * straight to channelSelected in the derived class. createWindow marks the rows pending and enters
 * through the same list callback. An empty list destroys the window, and a locked one disables it.
 */
#include "monitors/ChannelWindow.h"

#include "control/ControlChannel.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/system/System.h"
#include "monitors/ChoiceRecord.h"
#include "platform/viewutil/OrderedView.h"

CV_REGISTER_ABSTRACT(ChannelWindow, ViewManager)

ChannelWindow::ChannelWindow() { connectChoice(); }

ChannelWindow::ChannelWindow(System* system, ApplicationViewManager* views, const VFont* viewFont,
                             VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    storeViewFont(viewFont);
    connectChoice();
}

ChannelWindow::~ChannelWindow()
{
    // The call is qualified because this class's own destroyWindow calls setRowsPending, which is
    // pure virtual here and has no override left once the derived part is destroyed.
    ViewManager::destroyWindow();
    channelChoice_.disconSetupChangeCB(this, &ChannelWindow::channelListChanged);
    channelChoice_.disconSelectionChangeCB(this, &ChannelWindow::channelSelected);
}

void ChannelWindow::connectChoice()
{
    channelChoice_.conSetupChangeCB(this, &ChannelWindow::channelListChanged);
    channelChoice_.conSelectionChangeCB(this, &ChannelWindow::channelSelected);
}

void ChannelWindow::bindChannelList()
{
    if (system_)
        channelChoice_.setList(system_->channelValidList);
}

void ChannelWindow::rebindAfterReading(System* system)
{
    system_ = system;
    if (!system_)
        return;
    // The choice gets its list first, because channelListChanged takes a choice without a list as
    // the end of the window.
    ChoiceRecord::rebind(channelChoice_, system_->channelValidList);
    channelListChanged(channelChoice_, nullptr);
    if (channelChoice_.getCount() > 0)
        channelChoice_.setSelectedIndex(channelChoice_.getSelectedIndex());
}

OrderedView* ChannelWindow::window() const { return dynamic_cast<OrderedView*>(getWindow()); }

ControlChannel* ChannelWindow::chosenChannel() const
{
    return cvCast<ControlChannel>(channelChoice_.getSelectedObject());
}

int ChannelWindow::isViewValid() { return channelChoice_.getList() && channelChoice_.getCount() > 0 ? 1 : 0; }

int ChannelWindow::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* w = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    // Must follow setWindow and precede the list callback: that callback stops early without a
    // window, and buildChannelRows does nothing unless rows are pending.
    setRowsPending();
    channelListChanged(channelChoice_, nullptr);
    // A window kept over File > Open lays its rows out once they are all in.
    if (window() && !(window()->isVisible() && window()->isLayoutPending()))
        window()->setMaxSize();
    return 1;
}

int ChannelWindow::viewClosed()
{
    setRowsPending();
    return ViewManager::viewClosed();
}

void ChannelWindow::destroyWindow()
{
    setRowsPending();
    ViewManager::destroyWindow();
}

int ChannelWindow::channelListChanged(Parameter& p, MStatus*)
{
    if (!cvCast<OneOfList>(&p))
        return 0;
    setValidity();
    if (!isViewValid()) {
        // The last defined channel went: so does the window.
        forgetSelection();
        destroyWindow();
        return 1;
    }
    OrderedView* w = window();
    if (!w)
        return 1;
    // Leaves before the rows are built, so they stay pending until a setup change finds the choice
    // unlocked.
    if (channelChoice_.isLocked()) {
        w->enable(0);
        return 1;
    }
    buildChannelRows();
    channelSelected(channelChoice_, nullptr);
    // The window is fetched again instead of using w, so one destroyed during the two virtual
    // calls above is not touched.
    if (window())
        window()->enable(1);
    return 1;
}
