/*
 * Keeps a window on one chosen signal and rebuilds its lower rows when the choice changes.
 * signalChoice_ drives everything: a change to its list enters signalListChanged, which drops
 * vanished signals, renews the trigger callbacks and fills the window, and a selection enters
 * signalSelected, which swaps the signal's rows. A fired trigger only moves the selection and
 * shows the window. currentSignal_ tells whose rows stand in the window, and contentsStale_ is 1
 * while the two fixed rows still have to be built.
 */
#include "editors/signals/SignalAdjust.h"

#include "core/objects/InpSigVTGenList.h"
#include "core/system/System.h"
#include "editors/signals/AdjustLimitsView.h"
#include "editors/signals/SignalWindowText.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Trigger.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"

#include <algorithm>

CV_REGISTER(SignalAdjust, ViewManager)

SignalAdjust::SignalAdjust()
{
    initialize();
}

SignalAdjust::SignalAdjust(System* system, ApplicationViewManager* views, const VFont* viewFont,
                           VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    followValidList();
}

SignalAdjust::~SignalAdjust()
{
    // The window goes first, while the choice its selector bar is bound to still has its list. The
    // callbacks are removed before the list is released, so releasing it cannot call back into a
    // manager being destroyed.
    destroyWindow();
    removeTriggerCallbacks();
    signalChoice_.disconSelectionChangeCB(this, &SignalAdjust::signalSelected);
    signalChoice_.disconSetupChangeCB(this, &SignalAdjust::signalListChanged);
    signalChoice_.releaseList();
}

void SignalAdjust::initialize()
{
    SignalWindowText::initialize(*this, SignalWindowText::Adjust);
    signalChoice_.conSelectionChangeCB(this, &SignalAdjust::signalSelected);
    signalChoice_.conSetupChangeCB(this, &SignalAdjust::signalListChanged);
    currentSignal_ = nullptr;
    contentsStale_ = 1;
}

void SignalAdjust::followValidList()
{
    // Without a system or a valid list the choice stays without a list, and isViewValid then
    // answers 0.
    if (system_ && system_->inputValidList)
        signalChoice_.setList(system_->inputValidList);
}

int SignalAdjust::isViewValid()
{
    return signalChoice_.getList() && signalChoice_.getCount() > 0 ? 1 : 0;
}

AdjustLimitsView* SignalAdjust::limitsView() const
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    // Null while there is no window or row 1 is not yet built, so callers test the result.
    return window && window->getNumRows() > 1 ? cvCast<AdjustLimitsView>(window->controlAt(1, 0)) : nullptr;
}

// ---- The valid list and the name triggers ----

int SignalAdjust::signalListChanged(Parameter& changed, MStatus*)
{
    // Only a list is accepted here; the signals themselves are then read from signalChoice_, not
    // from the parameter passed in.
    if (!cvCast<OneOfList>(&changed))
        return 0;
    std::vector<InputSignal*> listed;
    for (int i = 0; i < signalChoice_.getCount(); ++i) {
        auto* signal = cvCast<InputSignal>(signalChoice_.getItemAt(i));
        if (signal && !signal->isDeleting())
            listed.push_back(signal);
    }
    // A signal that left the list is shown no more.
    if (currentSignal_ && std::find(listed.begin(), listed.end(), currentSignal_) == listed.end()) {
        // Cleared before the rows go, so that a later selection of any signal counts as a change
        // and builds rows again.
        currentSignal_ = nullptr;
        removeSignalRows();
        if (AdjustLimitsView* limits = limitsView())
            limits->setSignal(nullptr);
    }
    if (!isViewValid()) {
        // With no signal left, the callbacks go, the validity is updated and the window is closed.
        removeTriggerCallbacks();
        setValidity();
        destroyWindow();
        return 1;
    }
    setValidity();
    // The choice reports every new selection here too; the triggers are watched
    // afresh only when the signals listed changed (a trigger firing selects, and
    // its own callback is not replaced while it runs).
    if (listed != watchedSignals_) {
        // The whole set is renewed, not just the difference. Going from signals A and B to A alone
        // disconnects both and connects A again; an unchanged A and B is left as it is.
        removeTriggerCallbacks();
        for (InputSignal* signal : listed) {
            signal->nameTrigger.conTrigFireCB(this, &SignalAdjust::triggerFired);
            signal->conSetupChangeCB(this, &SignalAdjust::watchedSignalChanged);
        }
        watchedSignals_ = std::move(listed);
    }
    if (VWindow* window = getWindow()) {
        if (signalChoice_.isLocked()) {
            window->hide();
        } else {
            // buildContents must come before signalSelected, which updates the limits in row 1 and
            // puts the signal's groups in the rows below. While the choice is locked the window is
            // only hidden and its rows wait for a later call.
            buildContents();
            signalSelected(signalChoice_, nullptr);
            window->show();
        }
    }
    return 1;
}

void SignalAdjust::unwatch(InputSignal* signal)
{
    signal->nameTrigger.disconTrigFireCB(this, &SignalAdjust::triggerFired);
    signal->disconSetupChangeCB(this, &SignalAdjust::watchedSignalChanged);
}

void SignalAdjust::removeTriggerCallbacks()
{
    std::vector<InputSignal*> watched;
    // The member is emptied before the callbacks are removed, so it names none of these signals
    // while unwatch runs.
    watched.swap(watchedSignals_);
    for (InputSignal* signal : watched)
        unwatch(signal);
}

int SignalAdjust::watchedSignalChanged(Parameter& changed, MStatus*)
{
    auto* signal = cvCast<InputSignal>(&changed);
    // Other setup changes of a watched signal need no action here.
    if (!signal || !signal->isDeleting())
        return 1;
    // The signal goes (its slot took another type) before the valid list hears of
    // it: nothing may stay bound to it, nor be compared with it later.
    auto it = std::find(watchedSignals_.begin(), watchedSignals_.end(), signal);
    if (it != watchedSignals_.end()) {
        // Taken out of the list at once, so that removeTriggerCallbacks does not touch this signal
        // later.
        watchedSignals_.erase(it);
        unwatch(signal);
    }
    if (signal == currentSignal_) {
        currentSignal_ = nullptr;
        removeSignalRows();
        if (AdjustLimitsView* limits = limitsView())
            limits->setSignal(nullptr);
    }
    return 1;
}

int SignalAdjust::triggerFired(Trigger& trigger, MStatus*)
{
    // The trigger is matched to a list entry by name, and the first entry with that name wins.
    // Without a match nothing is selected or shown and 0 is returned.
    const Text name = trigger.getParmName();
    GenList* list = signalChoice_.getList();
    const int count = list ? list->getCount() : 0;
    for (int i = 0; i < count; ++i) {
        if (list->getItemNameAt(i) == name) {
            // Selected before showing: if the window is not open yet, createWindow finds the right
            // signal already chosen.
            signalChoice_.setSelectedIndex(i);
            showWindow();
            return 1;
        }
    }
    return 0;
}

// ---- The rows ----

void SignalAdjust::removeSignalRows()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window)
        return;
    // The last row goes first, so the index of the other still holds. With four rows both go, with
    // three only row 2 goes, and the selector and limits rows stay. Removed controls belong to the
    // caller, hence the delete.
    if (window->getNumRows() >= 4)
        delete window->removeControlAt(3, 0);
    if (window->getNumRows() >= 3)
        delete window->removeControlAt(2, 0);
}

int SignalAdjust::signalSelected(OneOfList&, MStatus*)
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    // Without a window currentSignal_ is not updated. The selection is kept in signalChoice_ and
    // is taken up when a window is created.
    if (!isViewValid() || !window)
        return 0;
    auto* signal = cvCast<InputSignal>(signalChoice_.getSelectedObject());
    if (signal && signal->isDeleting())
        signal = nullptr;
    // Rows are rebuilt only for a different signal; choosing the same one again leaves its groups
    // in place.
    if (signal != currentSignal_) {
        currentSignal_ = signal;
        if (AdjustLimitsView* limits = limitsView())
            limits->setSignal(signal);
        removeSignalRows();
        if (signal) {
            if (auto* group = dynamic_cast<VWindow*>(signal->makeView(window, InputSignal::ViewAdjust)))
                window->insertControlAt(group, 2, 0);
            // The row is the present row count. After an adjust group there are three rows and
            // this one becomes row 3; if the signal gave no adjust group there are two and it
            // becomes row 2, leaving no gap.
            if (auto* group = dynamic_cast<VWindow*>(signal->makeView(window, InputSignal::ViewAccel)))
                window->insertControlAt(group, window->getNumRows(), 0);
        }
    }
    // A visible window that already has a layout pending is not laid out a second time.
    if (!(window->isVisible() && window->isLayoutPending()))
        window->relayout();
    return 1;
}

void SignalAdjust::buildContents()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window || contentsStale_ != 1)
        return;
    // Cleared here and set again by createWindow and viewClosed, so the two fixed rows are
    // inserted once for each window.
    contentsStale_ = 0;
    auto* selected = cvCast<InputSignal>(signalChoice_.getSelectedObject());
    window->insertControlAt(window->keptOr<SelectorBar>(&signalChoice_, [&] {
        return new SelectorBar(&signalChoice_, 3431, VFrame::fromSize(320, 24), window);
    }),
                            0, 0);
    window->insertControlAt(
        window->keptOr<AdjustLimitsView>(selected, [&] { return new AdjustLimitsView(selected, window, 320, 65); }),
        1, 0);
}

int SignalAdjust::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    contentsStale_ = 1;
    // A new window has no signal rows yet. With null here, signalSelected sees the chosen signal
    // as new and builds them; otherwise it would take them as already present.
    currentSignal_ = nullptr;
    // Called directly to fill and show the new window the same way as a change of the list does.
    signalListChanged(signalChoice_, nullptr);
    return 1;
}

int SignalAdjust::viewClosed()
{
    contentsStale_ = 1;
    currentSignal_ = nullptr;
    return ViewManager::viewClosed();
}

// ---- Record ----

void SignalAdjust::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    // getFrom reads in this same order, first the head and then the choice; a change to one needs
    // the same change in the other.
    SignalWindowText::putRecordHead(a, contentsStale_, system_);
    a.putObject(&signalChoice_, 1);
}

void SignalAdjust::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    System* system = nullptr;
    if (!SignalWindowText::getRecordHead(a, classInfo(), contentsStale_, system))
        return;
    // A system is taken from the record only when the manager has none. Its list is set before the
    // choice is read.
    if (system && !system_) {
        system_ = system;
        followValidList();
    }
    a.getObject(&signalChoice_);
    // A failed read, an empty list or an index of -1 skips this step.
    if (a.ok() && signalChoice_.getCount() > 0 && signalChoice_.getSelectedIndex() >= 0)
        signalChoice_.setSelectedIndex(signalChoice_.getSelectedIndex());
}

int SignalAdjust::isEqual(const VObject* other) const
{
    const auto* o = cvCast<SignalAdjust>(other);
    // Watched signals are compared as pointers and in list order.
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->contentsStale_ == contentsStale_ &&
                   o->currentSignal_ == currentSignal_ &&
                   o->signalChoice_.getSelectedIndex() == signalChoice_.getSelectedIndex() &&
                   o->watchedSignals_ == watchedSignals_
               ? 1
               : 0;
}
