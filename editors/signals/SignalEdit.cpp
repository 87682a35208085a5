/*
 * Ties a window to one input slot and to the signal that slot holds at the moment. Choosing a slot
 * runs followSlot, and a replaced signal arrives through signalReplaced; both end in bindSignal,
 * which moves the callbacks, rebuilds the label choices and refreshes the window. The getters give
 * the definition view the lists of the current slot or signal, or null when there is none. A label
 * the operator picks goes from labelSelected to the signal, while quietLabels_ holds back
 * selections caused by rebuilding the list.
 */
#include "editors/signals/SignalEdit.h"

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "editors/signals/InChanTypeView.h"
#include "editors/signals/SignalWindowText.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"

CV_REGISTER(SignalEdit, ViewManager)

namespace {
constexpr int kLabelsPerDimension = 20;
using ReplacedCB = SystemInputSignal::SignalReplacedCB;
using SelectionCB = OneOfList::SelectionChangeCB;
using SignalWindowText::unlocked;
} // namespace

SignalEdit::SignalEdit()
{
    initialize();
    connectCallbacks();
}

SignalEdit::SignalEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                       VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    // Connected before the list is given, so that the selection this causes reaches
    // signalSelected.
    connectCallbacks();
    // Giving the choice its list picks the first slot: the window is bound to it
    // before it is ever shown.
    if (system_ && system_->inputHardwareList)
        signalChoice_.setList(system_->inputHardwareList);
}

SignalEdit::~SignalEdit()
{
    // Only callbacks that were really connected are removed.
    if (system_ && systemCallbacks_) {
        system_->disconTestsRunningCB(System::StateCB(this, &SignalEdit::testsRunningChanged));
        system_->disconHydraulicsOnCB(System::StateCB(this, &SignalEdit::hydraulicsOnChanged));
    }
    destroyWindow();
    // The select callbacks are cleared before the lists are released further down, so releasing
    // them cannot start a new binding on a half-destroyed manager.
    unlocked(signalChoice_, [&] { signalChoice_.clearSelectCB(); });
    unlocked(labelChoice_, [&] { labelChoice_.clearSelectCB(); });
    disconnectSignal();
    if (currentSlot_)
        currentSlot_->disconSignalReplacedCB(ReplacedCB(this, &SignalEdit::signalReplaced));
    // Released here because labels_ is destroyed with the members, after this body has run.
    labelChoice_.releaseList();
    signalChoice_.releaseList();
}

void SignalEdit::initialize()
{
    SignalWindowText::initialize(*this, SignalWindowText::Edit);
    currentSlot_ = nullptr;
    currentSignal_ = nullptr;
    contentsStale_ = 1;
}

void SignalEdit::connectCallbacks()
{
    // The flag keeps the system callbacks from being registered twice, since getFrom calls this
    // again once it has learned the system.
    if (system_ && !systemCallbacks_) {
        system_->conTestsRunningCB(System::StateCB(this, &SignalEdit::testsRunningChanged));
        system_->conHydraulicsOnCB(System::StateCB(this, &SignalEdit::hydraulicsOnChanged));
        systemCallbacks_ = true;
    }
    unlocked(signalChoice_, [&] { signalChoice_.setSelectCB(this, &SignalEdit::signalSelected); });
    unlocked(labelChoice_, [&] { labelChoice_.setSelectCB(this, &SignalEdit::labelSelected); });
}

// ---- What the definition group binds ----

TextParm* SignalEdit::getSignalNameParm() const
{
    return currentSignal_ ? &currentSignal_->getNameParm() : nullptr;
}

OneOfList* SignalEdit::getSignalTypeList() const
{
    return currentSlot_ ? &currentSlot_->getTypeList() : nullptr;
}

OneOfList* SignalEdit::getDimensionList() const
{
    return currentSignal_ ? &currentSignal_->dimensionList : nullptr;
}

OneOfList* SignalEdit::getUnitList() const
{
    return currentSignal_ ? &currentSignal_->unitList : nullptr;
}

int SignalEdit::testsRunning() const
{
    return system_ && system_->testsRunning ? 1 : 0;
}

int SignalEdit::hydraulicsOn() const
{
    return system_ && system_->hydraulicsOn ? 1 : 0;
}

// ---- Following the slot and its signal ----

int SignalEdit::signalSelected(ListItem& item, MStatus*)
{
    // An item that holds no slot gives null, and followSlot then unbinds everything.
    followSlot(cvCast<SystemInputSignal>(item.getObject()));
    return 1;
}

void SignalEdit::followSlot(SystemInputSignal* slot)
{
    // The old slot is left before currentSlot_ changes; afterwards its callback could no longer be
    // reached to remove it.
    if (currentSlot_)
        currentSlot_->disconSignalReplacedCB(ReplacedCB(this, &SignalEdit::signalReplaced));
    currentSlot_ = slot;
    // False because this is another slot, not a type change: the label of the signal shown before
    // must not move to this one.
    bindSignal(slot ? slot->getHeldSignal() : nullptr, false);
    if (currentSlot_)
        currentSlot_->conSignalReplacedCB(ReplacedCB(this, &SignalEdit::signalReplaced));
}

int SignalEdit::signalReplaced(InputSignal* newSignal)
{
    // True because the slot stayed the same and only its signal changed, so the label may follow.
    bindSignal(newSignal, true);
    return 1;
}

void SignalEdit::disconnectSignal()
{
    if (!currentSignal_)
        return;
    // Only the callback is removed; currentSignal_ keeps its value, and bindSignal sets the new
    // one afterwards.
    OneOfList& dimensions = currentSignal_->dimensionList;
    unlocked(dimensions, [&] { dimensions.disconSelectionChangeCB(this, &SignalEdit::dimensionChanged); });
}

void SignalEdit::bindSignal(InputSignal* signal, bool carryLabel)
{
    // A type change hands the old signal's label on to the new signal when that
    // label is still free; picking another slot or re-reading stores no label.
    Text carried;
    // Copied before currentSignal_ is overwritten, as the old label is out of reach after that.
    if (carryLabel && currentSignal_ && currentSignal_ != signal)
        carried = currentSignal_->label;
    disconnectSignal();
    currentSignal_ = signal;
    // Must run after currentSignal_ is set, because the choices come from its dimension, and
    // before the test below, which looks for the carried label among them.
    buildLabelChoices();
    // The carried label is used only if the new signal has none and the fresh list offers it.
    // quietLabels_ is false again here, so the selection passes through labelSelected and is
    // stored in the signal.
    if (signal && signal->isConcreteObject() && !carried.isEmpty() && signal->label.isEmpty() &&
        labelChoice_.getList() && labelChoice_.getList()->includes(carried))
        labelChoice_.setSelectedName(carried);
    if (signal) {
        OneOfList& dimensions = signal->dimensionList;
        unlocked(dimensions, [&] { dimensions.conSelectionChangeCB(this, &SignalEdit::dimensionChanged); });
    }
    // Before a window exists, as during construction, only the binding and the labels are updated.
    if (getWindow())
        placeDefinitionView();
}

void SignalEdit::buildLabelChoices()
{
    // The old list is held until the end of the method, because labelChoice_ still points to it
    // until setList gives it the new one.
    std::unique_ptr<GenList> kept = std::move(labels_);
    auto fresh = std::make_unique<GenList>();
    Text selected;
    if (currentSignal_) {
        const Text& dimension = currentSignal_->dimensionName;
        // For a dimension named Force this offers "Force 1" to "Force 20"; labels already in use
        // are then taken out by the system.
        for (int n = 1; n <= kLabelsPerDimension; ++n)
            fresh->addItem(dimension + Text::format(Text(u" %d"), static_cast<long>(n)), nullptr);
        if (System* owner = currentSignal_->getOwner())
            owner->removeUsedSignalLabels(*fresh, dimension, currentSignal_->label);
        selected = currentSignal_->label;
    }
    labels_ = std::move(fresh);
    // setList may report a selection; the flag makes labelSelected ignore it, so rebuilding the
    // list never writes a label into the signal.
    quietLabels_ = true;
    // An empty label gives -1, no selection. The index is looked up by name because removed
    // entries shift the rest: with "Force 1" gone, "Force 3" is at index 1, not 2.
    const int index = selected.isEmpty() ? -1 : labels_->getIndexOfName(selected);
    labelChoice_.setList(labels_.get(), index);
    quietLabels_ = false;
}

int SignalEdit::labelSelected(ListItem& item, MStatus* status)
{
    // Only a choice made outside a rebuild, and with a signal bound, is stored.
    if (quietLabels_ || !currentSignal_)
        return 1;
    currentSignal_->setLabel(item, status);
    return 1;
}

int SignalEdit::dimensionChanged(OneOfList&, MStatus*)
{
    // The labels are built from the dimension's name, so a new dimension needs a new set.
    buildLabelChoices();
    return 1;
}

int SignalEdit::testsRunningChanged(long state)
{
    // Without a window there is no view to update; the current states can still be read through
    // testsRunning and hydraulicsOn.
    if (InChanTypeView* view = typeView())
        view->updateEditState(static_cast<int>(state));
    return 1;
}

int SignalEdit::hydraulicsOnChanged(long state)
{
    // Both states take the same way to the view, which is not told which of them changed.
    return testsRunningChanged(state);
}

// ---- The window ----

InChanTypeView* SignalEdit::typeView() const
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    // Null until row 1 stands, which is why placeDefinitionView tests it.
    return window && window->getNumRows() > 1 ? cvCast<InChanTypeView>(window->controlAt(1, 0)) : nullptr;
}

int SignalEdit::createWindow()
{
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    // A new window is empty, and buildContents does nothing unless this is 1.
    contentsStale_ = 1;
    buildContents();
    window->show();
    return 1;
}

void SignalEdit::buildContents()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window || contentsStale_ != 1)
        return;
    contentsStale_ = 0;
    window->insertControlAt(window->keptOr<SelectorBar>(&signalChoice_,
                                                        [&] {
                                                            return new SelectorBar(&signalChoice_, 3401,
                                                                                   VFrame::fromSize(250, 24), window);
                                                        }),
                            0, 0);
    window->insertControlAt(
        window->keptOr<InChanTypeView>(this, [&] { return new InChanTypeView(this, window, 250, 93); }), 1, 0);
    // Called last, because it looks for the type view in row 1 and puts the signal's own group in
    // row 2.
    placeDefinitionView();
}

void SignalEdit::placeDefinitionView()
{
    auto* window = dynamic_cast<OrderedView*>(getWindow());
    if (!window)
        return;
    // The view asks this manager for the current lists again, so that it does not stay on those of
    // the previous signal.
    if (InChanTypeView* view = typeView())
        view->bindSignal(this);
    // The group of the previous signal is deleted before the new one takes row 2. With no signal
    // bound, only the selector and the type view remain.
    if (window->getNumRows() >= 3)
        delete window->removeControlAt(2, 0);
    if (currentSignal_)
        if (auto* group =
                dynamic_cast<VWindow*>(currentSignal_->makeView(window, InputSignal::ViewDefinition)))
            window->insertControlAt(group, 2, 0);
    window->relayout();
}

int SignalEdit::viewClosed()
{
    // Only the contents are marked for rebuilding. Slot and signal stay bound, so replacements and
    // dimension changes are still followed while the window is closed.
    contentsStale_ = 1;
    return ViewManager::viewClosed();
}

// ---- Record ----

void SignalEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    // The order is head, slot choice, slot, signal, label choice; getFrom must read the same five
    // in the same order, including those it drops.
    SignalWindowText::putRecordHead(a, contentsStale_, system_);
    a.putObject(&signalChoice_, 1);
    a.putObject(currentSlot_);
    a.putObject(currentSignal_);
    a.putObject(&labelChoice_, 1);
}

void SignalEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    System* system = nullptr;
    if (!SignalWindowText::getRecordHead(a, classInfo(), contentsStale_, system))
        return;
    // The choice follows the System's own list; the record gives its selection.
    if (system && !system_) {
        system_ = system;
        // With the system known, its state callbacks can now be connected.
        connectCallbacks();
        if (system_->inputHardwareList)
            signalChoice_.setList(system_->inputHardwareList);
    }
    // The callback is off while the choice is read, so that signalSelected does not bind a slot in
    // the middle of the record. followSlot does it once at the end.
    unlocked(signalChoice_, [&] { signalChoice_.clearSelectCB(); });
    a.getObject(&signalChoice_);
    unlocked(signalChoice_, [&] { signalChoice_.setSelectCB(this, &SignalEdit::signalSelected); });
    readAndDrop(a); // the chosen slot and signal: the choice's selection tells them again
    readAndDrop(a);
    // Read into a temporary only to move past it in the record; the labels are built afresh from
    // the bound signal.
    OneOfList storedLabels;
    a.getObject(&storedLabels);
    // After a failed read the former slot and signal stay bound.
    if (a.ok())
        followSlot(cvCast<SystemInputSignal>(signalChoice_.getSelectedObject()));
}

int SignalEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<SignalEdit>(other);
    // The slot choice is compared by index but the label by name, because its index depends on
    // which labels are still free.
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->contentsStale_ == contentsStale_ &&
                   o->currentSlot_ == currentSlot_ && o->currentSignal_ == currentSignal_ &&
                   o->signalChoice_.getSelectedIndex() == signalChoice_.getSelectedIndex() &&
                   o->labelChoice_.getSelectedName() == labelChoice_.getSelectedName()
               ? 1
               : 0;
}
