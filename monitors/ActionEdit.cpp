/*
 * Runs a window of up to three rows: the slot selector, the name and kind of the slot's action,
 * and the settings view that the action makes itself. A pick in the selector reaches
 * actionSelected, which follows the slot, rebinds row 1 and has actionReplaced swap row 2; a
 * replaced action enters at that last step. buildFlag_ is 1 while the rows still have to be built,
 * and actionReplaced leaves the window alone until buildContents has cleared it. The System's
 * state callbacks only refresh the locks of row 1.
 */
#include "monitors/ActionEdit.h"

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "monitors/ActionTypeView.h"
#include "monitors/ChoiceRecord.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/SystemAction.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/WindowValues.h"

CV_REGISTER(ActionEdit, ViewManager)

namespace {
constexpr long kRecordVersion = 1;
constexpr int kWidth = 240;
} // namespace

ActionEdit::ActionEdit() { initialize(); }

ActionEdit::ActionEdit(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem,
                       VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    if (system_)
        actionChoice_.setList(system_->actionHardwareList);
    connectSystem();
}

// The window goes while the choice and the slot its rows show still exist. The slot is let go
// last, so that no callback reaches a destroyed editor.
ActionEdit::~ActionEdit()
{
    disconnectSystem();
    ViewManager::destroyWindow();
    actionChoice_.disconSelectionChangeCB(this, &ActionEdit::actionSelected);
    actionChoice_.disconSetupChangeCB(this, &ActionEdit::actionListChanged);
    followSlot(nullptr);
}

void ActionEdit::initialize()
{
    WindowValues::set(*this, "ACTION", 319, 6430, 2511);
    // Connected before the choice gets its list: the first slot is followed before
    // any window exists.
    actionChoice_.conSelectionChangeCB(this, &ActionEdit::actionSelected);
    actionChoice_.conSetupChangeCB(this, &ActionEdit::actionListChanged);
}

// The constructor and getFrom both end here; systemFollowed_ keeps a second call from connecting
// the callbacks twice.
void ActionEdit::connectSystem()
{
    if (!system_ || systemFollowed_)
        return;
    system_->conTestsRunningCB(System::StateCB(this, &ActionEdit::testsRunningCB));
    system_->conHydraulicsOnCB(System::StateCB(this, &ActionEdit::hydraulicsOnCB));
    systemFollowed_ = true;
}

void ActionEdit::disconnectSystem()
{
    if (!system_ || !systemFollowed_)
        return;
    system_->disconTestsRunningCB(System::StateCB(this, &ActionEdit::testsRunningCB));
    system_->disconHydraulicsOnCB(System::StateCB(this, &ActionEdit::hydraulicsOnCB));
    systemFollowed_ = false;
}

OrderedView* ActionEdit::window() const { return dynamic_cast<OrderedView*>(getWindow()); }

// Null without a window, and also while row 1 is not built, so callers test the result before each
// use.
ActionTypeView* ActionEdit::typeView() const
{
    OrderedView* w = window();
    return w ? dynamic_cast<ActionTypeView*>(w->controlAt(1, 0)) : nullptr;
}

bool ActionEdit::isTestsRunning() const { return system_ && system_->testsRunning != 0; }

bool ActionEdit::isHydraulicsOn() const { return system_ && system_->hydraulicsOn != 0; }

TextParm* ActionEdit::getNameParm() const
{
    Action* a = currentSlot_ ? currentSlot_->getHeldAction() : nullptr;
    return a ? &a->getNameParm() : nullptr;
}

OneOfList* ActionEdit::getTypeChoice() const { return currentSlot_ ? &currentSlot_->getTypeList() : nullptr; }

int ActionEdit::createWindow()
{
    auto* w = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    // Set before actionListChanged, which builds the rows only while the flag is 1. If the choice
    // is locked, the window stays disabled with the flag still set, and a later setup change of
    // the unlocked choice builds it.
    buildFlag_ = 1;
    actionListChanged(actionChoice_, nullptr);
    w->setMaxSize();
    return 1;
}

int ActionEdit::viewClosed()
{
    buildFlag_ = 1;
    return ViewManager::viewClosed();
}

void ActionEdit::destroyWindow()
{
    buildFlag_ = 1;
    ViewManager::destroyWindow();
}

// Does nothing once the rows stand, so each change of the list may call it. Row 2 is not made
// here, as it depends on the action held; actionReplaced adds it.
void ActionEdit::buildContents()
{
    OrderedView* w = window();
    if (!w || !buildFlag_)
        return;
    buildFlag_ = 0;
    // Over File > Open the rows the window kept are bound to this editor's choice and
    // action in place.
    w->insertControlAt(w->keptOr<SelectorBar>(&actionChoice_, [&] {
        return new SelectorBar(&actionChoice_, 6431, VFrame(0, 0, kWidth, 24), w);
    }), 0, 0);
    w->insertControlAt(w->keptOr<ActionTypeView>(this, [&] { return new ActionTypeView(this, w, kWidth, 40); }), 1, 0);
}

int ActionEdit::actionListChanged(Parameter& p, MStatus*)
{
    OrderedView* w = window();
    if (!cvCast<OneOfList>(&p) || !w)
        return 0;
    if (actionChoice_.isLocked()) {
        w->enable(0);
        return 1;
    }
    // The rows must exist before the selection is replayed: actionReplaced returns early while
    // buildFlag_ is set, and the settings row would be missing.
    buildContents();
    actionSelected(actionChoice_, nullptr);
    if (window())
        window()->enable(1);
    return 1;
}

// Takes both callbacks off the old slot but puts only the setup callback on the new one;
// actionSelected connects the replacement callback after it has shown the slot's present action. A
// null slot just ends the following.
void ActionEdit::followSlot(SystemAction* slot)
{
    if (slot == currentSlot_)
        return;
    if (currentSlot_) {
        currentSlot_->disconActionReplacedCB(SystemAction::ActionReplacedCB(this, &ActionEdit::actionReplaced));
        currentSlot_->disconSetupChangeCB(this, &ActionEdit::slotChanged);
    }
    currentSlot_ = slot;
    if (slot)
        slot->conSetupChangeCB(this, &ActionEdit::slotChanged);
}

// Acts only when the followed slot is being deleted; other setup changes pass without effect.
// Clearing currentSlot_ before the rebind makes getNameParm and getTypeChoice answer null, so row
// 1 lets go of the slot's parameters.
int ActionEdit::slotChanged(Parameter& slot, MStatus*)
{
    // A slot that goes (its System going) is no longer followed.
    if (&slot == currentSlot_ && slot.isDeleting()) {
        currentSlot_->disconActionReplacedCB(SystemAction::ActionReplacedCB(this, &ActionEdit::actionReplaced));
        currentSlot_->disconSetupChangeCB(this, &ActionEdit::slotChanged);
        currentSlot_ = nullptr;
        if (ActionTypeView* v = typeView())
            v->bindModel(this);
    }
    return 1;
}

int ActionEdit::actionSelected(OneOfList&, MStatus*)
{
    // Null when nothing is selected; then row 1 is bound to no slot and the settings row is
    // removed.
    auto* slot = cvCast<SystemAction>(actionChoice_.getSelectedObject());
    followSlot(slot);
    if (ActionTypeView* v = typeView())
        v->bindModel(this);
    actionReplaced(slot ? slot->getHeldAction() : nullptr);
    if (slot)
        slot->conActionReplacedCB(SystemAction::ActionReplacedCB(this, &ActionEdit::actionReplaced));
    return 1;
}

int ActionEdit::actionReplaced(Action* newAction)
{
    OrderedView* w = window();
    if (!w || buildFlag_)
        return 0;
    // Rows 0 and 1 are permanent, so a third row can only be the previous action's settings. With
    // 3 rows, row 2 is taken out and deleted, leaving 2; with 2 there is nothing to remove.
    if (w->getNumRows() > 2)
        delete w->removeControlAt(2, 0);
    if (ActionTypeView* v = typeView())
        v->bindModel(this);
    // An action without settings makes no view, and the window then stays at two rows. A widget
    // that is no VWindow cannot become a row and is deleted, since nothing else would own it here.
    QWidget* made = newAction ? newAction->makeView(w, 0) : nullptr;
    if (auto* view = dynamic_cast<VWindow*>(made))
        w->insertControlAt(view, 2, 0);
    else
        delete made;
    w->setMaxSize();
    return 1;
}

int ActionEdit::testsRunningCB(long)
{
    if (ActionTypeView* v = typeView())
        v->applyLockState();
    return 1;
}

int ActionEdit::hydraulicsOnCB(long)
{
    if (ActionTypeView* v = typeView())
        v->applyLockState();
    return 1;
}

void ActionEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(kRecordVersion);
    a.putObject(system_);
    a.putLong(buildFlag_);
    ChoiceRecord::put(a, actionChoice_);
}

// Reads in the order putTo writes: version, System, flag, choice. System and flag wait in locals
// until the choice has been read, so a record that fails there, or has no System, leaves both
// members as they were.
void ActionEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    auto* system = a.getReferenceAs<System>();
    const long flag = a.getLong();
    if (!ChoiceRecord::get(a, actionChoice_) || !system)
        return;
    system_ = system;
    buildFlag_ = flag ? 1 : 0;
    actionChoice_.setList(system_->actionHardwareList);
    connectSystem();
}

// Both editors must refer to the very same System object, while their slots may be two objects
// with equal contents.
int ActionEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<ActionEdit>(other);
    if (!o || !ViewManager::isEqual(other) || o->system_ != system_ || o->buildFlag_ != buildFlag_ ||
        !actionChoice_.isEqual(&o->actionChoice_))
        return 0;
    // Two editors that follow no slot yet are alike.
    if (!currentSlot_ || !o->currentSlot_)
        return currentSlot_ == o->currentSlot_ ? 1 : 0;
    return currentSlot_ == o->currentSlot_ || currentSlot_->isEqual(o->currentSlot_) ? 1 : 0;
}
