/*
 * Fills a window with a title and one panel for each listed signal, and keeps it in step with the
 * system's list. followSignalList subscribes to the list and at once runs signalListChanged, which
 * decides whether the window may exist, is hidden, or gets new rows from rebuildRows. createWindow
 * goes through that same handler, so opening and updating share one path. The signals build their
 * own panels; this class only places and deletes them.
 */
#include "editors/signals/SignalDisplay.h"

#include "core/objects/InpSigVTGenList.h"
#include "core/system/System.h"
#include "editors/signals/PanelTitleView.h"
#include "editors/signals/SignalWindowText.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"

CV_REGISTER(SignalDisplay, ViewManager)

SignalDisplay::SignalDisplay()
{
    initialize();
}

SignalDisplay::SignalDisplay(System* system, ApplicationViewManager* views, const VFont* viewFont,
                             VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    followSignalList();
}

SignalDisplay::~SignalDisplay()
{
    // The window goes while the list is still connected and known.
    destroyWindow();
    disconnectSignalList();
}

void SignalDisplay::initialize()
{
    SignalWindowText::initialize(*this, SignalWindowText::Display);
}

void SignalDisplay::followSignalList()
{
    // Disconnecting first makes this safe to repeat: getFrom calls it on an object that may
    // already follow a list, and the callback must not be registered twice.
    disconnectSignalList();
    if (!system_ || !system_->inputValidList)
        return;
    signalList_ = system_->inputValidList;
    signalList_->conListChangeCB(this, &SignalDisplay::signalListChanged);
    // Run once by hand, so that the validity is right before the first real change arrives.
    signalListChanged(*signalList_, nullptr);
}

void SignalDisplay::disconnectSignalList()
{
    if (signalList_)
        signalList_->disconListChangeCB(this, &SignalDisplay::signalListChanged);
    signalList_ = nullptr;
}

int SignalDisplay::isViewValid()
{
    return signalList_ && signalList_->getCount() > 0 ? 1 : 0;
}

int SignalDisplay::signalListChanged(GenList& list, MStatus*)
{
    // An empty list updates the validity and closes the window; there are no rows to build.
    if (!isViewValid()) {
        setValidity();
        destroyWindow();
        return 1;
    }
    setValidity();
    if (auto* window = dynamic_cast<OrderedView*>(getWindow())) {
        // While the list is locked the rows are not rebuilt, only hidden; a call that finds it
        // unlocked builds and shows them.
        if (list.isLocked()) {
            window->hide();
        } else {
            rebuildRows();
            window->relayout();
            window->show();
        }
    }
    return 1;
}

void SignalDisplay::rebuildRows()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window)
        return;
    // Rows and their controls are removed from the end, so the indexes still to be visited stay
    // valid. Each removed control is deleted here.
    for (int row = window->getNumRows() - 1; row >= 0; --row)
        while (window->getNumControls(row) > 0)
            delete window->removeControlAt(row, window->getNumControls(row) - 1);
    window->insertControlAt(window->keptOr<PanelTitleView>(nullptr, [window] { return new PanelTitleView(window, 280, 14); }),
                            0, 0);
    if (!signalList_ || signalList_->getCount() == 0) {
        window->hide();
        return;
    }
    // The row number advances only when a panel is placed. If the second of three signals is being
    // deleted, the first and third take rows 1 and 2 without a gap.
    int row = 1;
    for (int i = 0; i < signalList_->getCount(); ++i) {
        auto* signal = cvCast<InputSignal>(signalList_->getItemAt(i));
        if (!signal || signal->isDeleting())
            continue;
        if (auto* panel = dynamic_cast<VWindow*>(signal->makeView(window, InputSignal::ViewPanel)))
            window->insertControlAt(panel, row++, 0);
    }
}

int SignalDisplay::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    // Rows are built and laid out before the scroll position is restored; an empty window would
    // have nothing to scroll.
    if (signalList_)
        signalListChanged(*signalList_, nullptr);
    int x = 0, y = 0;
    getKeptScrollPosition(x, y);
    window->setScrollPosition(x, y);
    return 1;
}

int SignalDisplay::viewClosed()
{
    // The position is read before the base class handles the closing, while the window can still
    // be asked.
    if (VWindow* window = getWindow()) {
        int x = 0, y = 0;
        window->getScrollPosition(x, y);
        keepScrollPosition(x, y);
    }
    return ViewManager::viewClosed();
}

void SignalDisplay::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // This is the record version that getFrom expects; the system reference follows it.
    a.putLong(1);
    a.putObject(system_);
}

void SignalDisplay::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), 1))
        return;
    System* system = a.getReferenceAs<System>();
    // The reference is used only if it was found and the read succeeded; otherwise the current
    // system and list stay.
    if (system && a.ok()) {
        system_ = system;
        followSignalList();
    }
}

int SignalDisplay::isEqual(const VObject* other) const
{
    const auto* o = cvCast<SignalDisplay>(other);
    if (!o || !ViewManager::isEqual(other) || o->system_ != system_)
        return 0;
    // If either list is missing, the two are equal only when both are missing.
    if (!o->signalList_ || !signalList_)
        return o->signalList_ == signalList_ ? 1 : 0;
    return signalList_->isEqual(o->signalList_);
}
