/*
 * Manages a window that picks one of the System's constant slots and edits the constant in it.
 * Control runs through constantChoice_: its selection callback rebinds the definition view in row
 * 1, and its setup callback builds the rows or destroys the window when no slots are left.
 * contentsStale_ says that the rows must be built, so createWindow sets it before it runs the
 * setup handler by hand. The System's state callbacks are passed on to the definition view.
 */
#include "editors/signals/CalcConstEdit.h"

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/signals/CalcVarDefView.h"
#include "editors/signals/SignalWindowText.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"
#include "signals/SystemCalculatedConstant.h"

CV_REGISTER(CalcConstEdit, ViewManager)

CalcConstEdit::CalcConstEdit()
{
    initialize();
}

CalcConstEdit::CalcConstEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                             VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    // Attaches the choice's callbacks before the list is given below, so that a selection made by
    // setList can reach constantSelected.
    initialize();
    storeViewFont(viewFont);
    // Giving the choice its list picks the first slot.
    if (system_ && system_->constantHardwareList)
        constantChoice_.setList(system_->constantHardwareList);
    connectSystem();
}

CalcConstEdit::~CalcConstEdit()
{
    if (system_ && systemCallbacks_) {
        system_->disconTestsRunningCB(System::StateCB(this, &CalcConstEdit::testsRunningChanged));
        system_->disconHydraulicsOnCB(System::StateCB(this, &CalcConstEdit::hydraulicsOnChanged));
    }
    // The window goes first, because its selector bar was given a pointer to constantChoice_. The
    // callbacks come off before the list is released, so the release cannot call back into an
    // object that is being destroyed.
    destroyWindow();
    constantChoice_.disconSelectionChangeCB(this, &CalcConstEdit::constantSelected);
    constantChoice_.disconSetupChangeCB(this, &CalcConstEdit::constantListChanged);
    constantChoice_.releaseList();
}

void CalcConstEdit::initialize()
{
    SignalWindowText::initialize(*this, SignalWindowText::ConstantEdit);
    constantChoice_.conSelectionChangeCB(this, &CalcConstEdit::constantSelected);
    constantChoice_.conSetupChangeCB(this, &CalcConstEdit::constantListChanged);
    contentsStale_ = 1;
}

void CalcConstEdit::connectSystem()
{
    // The constructor and getFrom both come here. The flag keeps the callbacks from being attached
    // twice, and a manager without a System stays unconnected until a record supplies one.
    if (!system_ || systemCallbacks_)
        return;
    system_->conTestsRunningCB(System::StateCB(this, &CalcConstEdit::testsRunningChanged));
    system_->conHydraulicsOnCB(System::StateCB(this, &CalcConstEdit::hydraulicsOnChanged));
    systemCallbacks_ = true;
}

int CalcConstEdit::hasItems() const
{
    return constantChoice_.getList() && constantChoice_.getCount() > 0 ? 1 : 0;
}

CalcVarDefView* CalcConstEdit::definitionView() const
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    // Row 1 is looked up on each call instead of being kept in a field. With no window, or with
    // the selector bar alone (one row, so the count is not above 1), the result is null, which
    // callers must test.
    return window && window->getNumRows() > 1 ? cvCast<CalcVarDefView>(window->controlAt(1, 0)) : nullptr;
}

int CalcConstEdit::constantSelected(OneOfList&, MStatus*)
{
    // Updated before the window test, so currentSlot_ follows the selection while the window is
    // closed too.
    currentSlot_ = cvCast<SystemCalculatedConstant>(constantChoice_.getSelectedObject());
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window)
        return 0;
    if (CalcVarDefView* view = definitionView())
        view->bindConstant(currentSlot_);
    window->relayout();
    return 1;
}

int CalcConstEdit::constantListChanged(Parameter& changed, MStatus*)
{
    if (!cvCast<OneOfList>(&changed))
        return 0;
    // Done ahead of the window test, so validity is refreshed even when no window is open.
    setValidity();
    if (!hasItems()) {
        destroyWindow();
        return 1;
    }
    VWindow* window = getWindow();
    if (!window)
        return 0;
    // Returns at once unless contentsStale_ is 1. The constantSelected call after it binds the
    // definition view to the current slot in either case.
    buildContents();
    constantSelected(constantChoice_, nullptr);
    window->show();
    return 1;
}

int CalcConstEdit::testsRunningChanged(long state)
{
    if (CalcVarDefView* view = definitionView())
        view->updateEditState(static_cast<int>(state));
    return 1;
}

int CalcConstEdit::hydraulicsOnChanged(long state)
{
    // updateEditState ignores the number it is given and reads both System flags itself, so the
    // test handler serves for hydraulics as well.
    return testsRunningChanged(state);
}

void CalcConstEdit::buildContents()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window || contentsStale_ != 1)
        return;
    // Cleared before the controls are made, so a nested call during the building returns at the
    // test above.
    contentsStale_ = 0;
    window->insertControlAt(window->keptOr<SelectorBar>(&constantChoice_,
                                                        [&] {
                                                            return new SelectorBar(&constantChoice_, 3411,
                                                                                   VFrame::fromSize(240, 24), window);
                                                        }),
                            0, 0);
    // Read again here because createWindow has just cleared currentSlot_, and row 1 is made for
    // this slot.
    currentSlot_ = cvCast<SystemCalculatedConstant>(constantChoice_.getSelectedObject());
    window->insertControlAt(window->keptOr<CalcVarDefView>(
                                currentSlot_, [&] { return new CalcVarDefView(currentSlot_, window, 240, 100); }),
                            1, 0);
}

int CalcConstEdit::createWindow()
{
    if (!hasItems())
        return 0;
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    // These two lines prepare for the direct call to constantListChanged: the flag lets
    // buildContents run, and the handler then selects the slot and shows the window that setWindow
    // has already put in place.
    contentsStale_ = 1;
    currentSlot_ = nullptr;
    constantListChanged(constantChoice_, nullptr);
    return 1;
}

int CalcConstEdit::viewClosed()
{
    // The next window starts without rows, so they have to be built again.
    contentsStale_ = 1;
    return ViewManager::viewClosed();
}

// ---- Record ----

void CalcConstEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    SignalWindowText::putRecordHead(a, contentsStale_, system_);
    a.putObject(&constantChoice_, 1);
}

void CalcConstEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    System* system = nullptr;
    if (!SignalWindowText::getRecordHead(a, classInfo(), contentsStale_, system))
        return;
    // The choice follows the System's own list; the record gives its selection.
    if (system && !system_) {
        // A manager that already has a System keeps it; the one from the record is taken only
        // where there was none.
        system_ = system;
        if (system_->constantHardwareList)
            constantChoice_.setList(system_->constantHardwareList);
    }
    a.getObject(&constantChoice_);
    // The index just read is put through setSelectedIndex again, now against the list in place. A
    // failed read, an empty list or a negative index skips this.
    if (a.ok() && hasItems() && constantChoice_.getSelectedIndex() >= 0)
        constantChoice_.setSelectedIndex(constantChoice_.getSelectedIndex());
    currentSlot_ = cvCast<SystemCalculatedConstant>(constantChoice_.getSelectedObject());
    connectSystem();
}

int CalcConstEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<CalcConstEdit>(other);
    // Window state counts here as well as the System: two managers of the same System differ when
    // one has stale contents or another slot selected.
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->contentsStale_ == contentsStale_ &&
                   o->currentSlot_ == currentSlot_ &&
                   o->constantChoice_.getSelectedIndex() == constantChoice_.getSelectedIndex()
               ? 1
               : 0;
}
