/*
 * Ties a System to a window that shows one UpdateRateView. createWindow builds an OrderedView,
 * inserts the view at row and column 0 and shows the window; the destructor takes the window down.
 * The archive holds the base manager's record followed by the System reference, and getFrom reads
 * them in that order.
 */
#include "shell/UpdateRateViewManager.h"

#include "platform/viewutil/OrderedView.h"
#include "shell/CorvantaViews.h"
#include "shell/UpdateRateView.h"
#include "shell/ShellRecord.h"
#include "shell/ShellSlots.h"

CV_REGISTER(UpdateRateViewManager, ViewManager)

UpdateRateViewManager::UpdateRateViewManager() { ShellSlots::initialize(*this, ShellSlots::UpdateRate); }

UpdateRateViewManager::UpdateRateViewManager(System* system, CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    ShellSlots::initialize(*this, ShellSlots::UpdateRate);
    storeViewFont(viewFont);
}

UpdateRateViewManager::~UpdateRateViewManager() { destroyWindow(); }

void UpdateRateViewManager::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // The System follows the base record, and getFrom must match this order or the archive goes
    // out of step.
    ShellRecord::putSystem(a, system_);
}

void UpdateRateViewManager::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    ShellRecord::getSystem(a, classInfo(), system_);
}

int UpdateRateViewManager::isEqual(const VObject* other) const
{
    const auto* o = cvCast<UpdateRateViewManager>(other);
    // A failed cast ends the test first, so system_ is not read through null.
    return o && ViewManager::isEqual(other) && o->system_ == system_ ? 1 : 0;
}

int UpdateRateViewManager::createWindow()
{
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    window->insertControlAt(
        window->keptOr<UpdateRateView>(system_, [&] { return new UpdateRateView(system_, window, 250, 55); }), 0, 0);
    window->setMaxSize();
    window->show();
    return 1;
}
