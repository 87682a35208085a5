/*
 * Runs a window that follows one output slot at a time. A pick in outputChoice_ reaches
 * outputSelected, which passes the slot to followSlot; that moves the output-replaced callback to
 * the new slot, rebinds the type view and has placeDefinitionView swap row 2. When the slot's
 * output is replaced, the same placeDefinitionView runs as the callback. The selection is tracked
 * even while no window exists, and contentsStale_ tells buildContents whether rows 0 and 1 still
 * have to be made.
 */
#include "editors/signals/OutputSignalEdit.h"

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/signals/OutChanTypeView.h"
#include "editors/signals/SignalWindowText.h"
#include "outputs/OutputSignal.h"
#include "outputs/SystemOutputSignal.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(OutputSignalEdit, ViewManager)

namespace {
using ReplacedCB = SystemOutputSignal::OutputReplacedCB;
constexpr int kDefinitionKind = 0;
using SignalWindowText::unlocked;
} // namespace

OutputSignalEdit::OutputSignalEdit()
{
    initialize();
}

// The callbacks are connected before the choice gets its list, so the first pick already runs
// outputSelected and sets currentSlot_. With no window yet, the steps that touch views do nothing.
OutputSignalEdit::OutputSignalEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                                   VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    connectCallbacks();
    // Giving the choice its list picks the first slot before the window is ever built.
    if (system_ && system_->outputHardwareList)
        outputChoice_.setList(system_->outputHardwareList);
}

// The System's callbacks are dropped first so that no state change arrives during the teardown.
// The window goes before releaseList because its selector bar is bound to outputChoice_.
OutputSignalEdit::~OutputSignalEdit()
{
    if (system_ && systemCallbacks_) {
        system_->disconTestsRunningCB(System::StateCB(this, &OutputSignalEdit::testsRunningChanged));
        system_->disconHydraulicsOnCB(System::StateCB(this, &OutputSignalEdit::hydraulicsOnChanged));
    }
    outputChoice_.unlock();
    destroyWindow();
    disconnectCallbacks();
    outputChoice_.releaseList();
}

void OutputSignalEdit::initialize()
{
    SignalWindowText::initialize(*this, SignalWindowText::OutputEdit);
    reservedObject_ = nullptr;
    currentSlot_ = nullptr;
    contentsStale_ = 1;
}

void OutputSignalEdit::connectCallbacks()
{
    // getFrom calls this again on a manager that may already be connected, and disconnectCallbacks
    // leaves the System's callbacks in place. The flag keeps them from being connected twice.
    if (system_ && !systemCallbacks_) {
        system_->conTestsRunningCB(System::StateCB(this, &OutputSignalEdit::testsRunningChanged));
        system_->conHydraulicsOnCB(System::StateCB(this, &OutputSignalEdit::hydraulicsOnChanged));
        systemCallbacks_ = true;
    }
    unlocked(outputChoice_, [&] {
        outputChoice_.conSelectionChangeCB(this, &OutputSignalEdit::outputSelected);
        outputChoice_.conSetupChangeCB(this, &OutputSignalEdit::outputListChanged);
    });
}

void OutputSignalEdit::disconnectCallbacks()
{
    // The connection sits on the slot, so it has to be removed while currentSlot_ still names that
    // slot.
    if (currentSlot_)
        currentSlot_->disconOutputReplacedCB(ReplacedCB(this, &OutputSignalEdit::placeDefinitionView));
    outputChoice_.disconSelectionChangeCB(this, &OutputSignalEdit::outputSelected);
    outputChoice_.disconSetupChangeCB(this, &OutputSignalEdit::outputListChanged);
}

// ---- What the definition group binds ----

TextParm* OutputSignalEdit::getOutputNameParm() const
{
    OutputSignal* output = currentSlot_ ? currentSlot_->getOutput() : nullptr;
    return output ? &output->getNameParm() : nullptr;
}

// The type list belongs to the slot and the name to its output. A slot without an output therefore
// has no name to edit but still offers its kinds.
OneOfList* OutputSignalEdit::getOutputTypeList() const
{
    return currentSlot_ ? &currentSlot_->getTypeList() : nullptr;
}

int OutputSignalEdit::testsRunning() const
{
    return system_ && system_->testsRunning ? 1 : 0;
}

int OutputSignalEdit::hydraulicsOn() const
{
    return system_ && system_->hydraulicsOn ? 1 : 0;
}

// ---- Following the slot and its output ----

void OutputSignalEdit::followSlot(SystemOutputSignal* slot)
{
    // Leaving the old slot first also covers following the same slot again, as outputListChanged
    // may cause: one connection remains, not two.
    if (currentSlot_)
        currentSlot_->disconOutputReplacedCB(ReplacedCB(this, &OutputSignalEdit::placeDefinitionView));
    currentSlot_ = slot;
    // The type view is given this manager and not the slot, so currentSlot_ must already be the
    // new one here.
    if (OutChanTypeView* view = typeView())
        view->bindOutput(this);
    placeDefinitionView(currentSlot_ ? currentSlot_->getOutput() : nullptr);
    if (currentSlot_)
        currentSlot_->conOutputReplacedCB(ReplacedCB(this, &OutputSignalEdit::placeDefinitionView));
}

int OutputSignalEdit::outputSelected(OneOfList& choice, MStatus*)
{
    followSlot(cvCast<SystemOutputSignal>(choice.getSelectedObject()));
    return 1;
}

// Returns 0 when there is no window to change. The output may be null, in which case row 2 is only
// taken away.
int OutputSignalEdit::placeDefinitionView(OutputSignal* output)
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window)
        return 0;
    // When the slot replaces its output, followSlot is not run, so the type view is moved to the
    // new output's name here.
    if (OutChanTypeView* view = typeView())
        view->bindOutput(this);
    // Rows count from 0, so three rows mean that row 2 holds the former output's group. The window
    // gives up the removed control and it is deleted here; with two rows there is nothing to
    // remove.
    if (window->getNumRows() >= 3)
        delete window->removeControlAt(2, 0);
    if (output)
        if (auto* group = dynamic_cast<VWindow*>(output->makeView(window, kDefinitionKind)))
            window->insertControlAt(group, 2, 0);
    window->relayout();
    return 1;
}

int OutputSignalEdit::outputListChanged(Parameter& changed, MStatus*)
{
    if (!cvCast<OneOfList>(&changed))
        return 0;
    VWindow* window = getWindow();
    if (!window)
        return 0;
    // Rows 0 and 1 must stand before outputSelected runs, since typeView looks in row 1 and the
    // output's group is inserted after it at row 2.
    buildContents();
    outputSelected(outputChoice_, nullptr);
    window->show();
    return 1;
}

int OutputSignalEdit::testsRunningChanged(long state)
{
    if (OutChanTypeView* view = typeView())
        view->updateEditState(static_cast<int>(state));
    return 1;
}

int OutputSignalEdit::hydraulicsOnChanged(long state)
{
    return testsRunningChanged(state);
}

// ---- The window ----

OutChanTypeView* OutputSignalEdit::typeView() const
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    // The view is looked up on each call and not stored, so no pointer to it outlives the window.
    // The result is null until row 1 has been built.
    return window && window->getNumRows() > 1 ? cvCast<OutChanTypeView>(window->controlAt(1, 0)) : nullptr;
}

void OutputSignalEdit::buildContents()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    // Rows 0 and 1 are made once for each window; a later list change finds the flag at 0 and
    // leaves them alone.
    if (!window || contentsStale_ != 1)
        return;
    contentsStale_ = 0;
    window->insertControlAt(window->keptOr<SelectorBar>(&outputChoice_,
                                                        [&] {
                                                            return new SelectorBar(&outputChoice_, 4401,
                                                                                   VFrame::fromSize(230, 24), window);
                                                        }),
                            0, 0);
    window->insertControlAt(
        window->keptOr<OutChanTypeView>(this, [&] { return new OutChanTypeView(this, window, 230, 44); }), 1, 0);
}

int OutputSignalEdit::createWindow()
{
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    // The flag must be 1 before outputListChanged is called, or buildContents would return at once
    // and leave the new window empty. That call also needs setWindow to have run, as it asks for
    // the window.
    contentsStale_ = 1;
    outputListChanged(outputChoice_, nullptr);
    return 1;
}

int OutputSignalEdit::viewClosed()
{
    // The rows go with the window, so the next one has to be filled from the start.
    contentsStale_ = 1;
    return ViewManager::viewClosed();
}

// ---- Record ----

void OutputSignalEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    // getFrom reads in this same order: head, choice, slot, reserved object. A change here needs
    // the matching change there.
    SignalWindowText::putRecordHead(a, contentsStale_, system_);
    a.putObject(&outputChoice_, 1);
    a.putObject(currentSlot_);
    a.putObject(reservedObject_);
}

void OutputSignalEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    System* system = nullptr;
    if (!SignalWindowText::getRecordHead(a, classInfo(), contentsStale_, system))
        return;
    // The choice follows the System's own list; the record gives its selection.
    disconnectCallbacks();
    // A manager that already has a System keeps it and its list; the record's System is taken only
    // by one made without.
    if (system && !system_) {
        system_ = system;
        if (system_->outputHardwareList)
            outputChoice_.setList(system_->outputHardwareList);
    }
    a.getObject(&outputChoice_);
    // Both objects have to be read although they are not used, so that the archive stands at the
    // end of this record.
    readAndDrop(a); // the chosen slot: the choice's selection tells it again
    readAndDrop(a); // always none
    // The choice's callbacks are off while the selection is read, so outputSelected has not run.
    // The slot is therefore taken from the selection and connected by hand.
    currentSlot_ = cvCast<SystemOutputSignal>(outputChoice_.getSelectedObject());
    if (currentSlot_)
        currentSlot_->conOutputReplacedCB(ReplacedCB(this, &OutputSignalEdit::placeDefinitionView));
    connectCallbacks();
}

int OutputSignalEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<OutputSignalEdit>(other);
    // Both managers must share the same System and slot and have the same selected index and
    // rebuild state; the entries of the lists are not compared.
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->contentsStale_ == contentsStale_ &&
                   o->currentSlot_ == currentSlot_ &&
                   o->outputChoice_.getSelectedIndex() == outputChoice_.getSelectedIndex()
               ? 1
               : 0;
}
