/*
 * Runs a window in which a selector bar picks one scope of the System's scope list and a
 * ScopeDefView below it shows that scope. Both hang on scopeChoice_: its setup changes lead to
 * scopeListChanged, which fills, disables or removes the window, and its selection changes lead to
 * scopeSelected, which gives the view another scope in place. buildFlag_ says that the window's
 * controls have yet to be made, so later list changes reuse them.
 */
#include "monitors/ScopeEdit.h"

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "monitors/MonitorWindow.h"
#include "monitors/ScopeDefView.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>

CV_REGISTER(ScopeEdit, ViewManager)

namespace {
constexpr long kRecordVersion = 1;
} // namespace

ScopeEdit::ScopeEdit()
{
    initialize();
    connectCallbacks();
}

ScopeEdit::ScopeEdit(System* system, ApplicationViewManager* views, const VFont* viewFont,
                     VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button)
{
    initialize();
    storeViewFont(viewFont);
    system_ = system;
    // Connected before the list is set, so that changes the choice reports from then on reach this
    // editor.
    connectCallbacks();
    if (system && system->scopeList)
        scopeChoice_.setList(system->scopeList);
    setValidity();
}

ScopeEdit::~ScopeEdit()
{
    // The selector bar holds a pointer to scopeChoice_, so the window goes while the choice is
    // still whole and connected.
    ViewManager::destroyWindow();
    disconnectCallbacks();
}

void ScopeEdit::initialize()
{
    MonitorWindow::initialize(*this, "SCOPE", 325, 10400, 2514);
    buildFlag_ = 1;
    currentScope_ = nullptr;
}

void ScopeEdit::connectCallbacks()
{
    // The choice is unlocked only while the callbacks are connected; its earlier lock state is put
    // back, since scopeListChanged acts on it.
    const int locked = scopeChoice_.isLocked();
    scopeChoice_.lock(0);
    scopeChoice_.conSelectionChangeCB(this, &ScopeEdit::scopeSelected);
    // The choice's setup changes tell of its list's changes: the rows follow them.
    scopeChoice_.conSetupChangeCB(this, &ScopeEdit::scopeListChanged);
    scopeChoice_.lock(locked);
}

void ScopeEdit::disconnectCallbacks()
{
    scopeChoice_.lock(0);
    scopeChoice_.disconSelectionChangeCB(this, &ScopeEdit::scopeSelected);
    scopeChoice_.disconSetupChangeCB(this, &ScopeEdit::scopeListChanged);
}

void ScopeEdit::adoptModel(VObject* model)
{
    // An editor that already has a System keeps it.
    if (system_)
        return;
    system_ = cvCast<System>(model);
    if (system_ && system_->scopeList)
        scopeChoice_.setList(system_->scopeList);
    setValidity();
}

int ScopeEdit::isViewValid()
{
    return scopeChoice_.getList() && scopeChoice_.getCount() > 0 ? 1 : 0;
}

OrderedView* ScopeEdit::window() const
{
    return dynamic_cast<OrderedView*>(getWindow());
}

ScopeDefView* ScopeEdit::defView() const
{
    OrderedView* w = window();
    // Row 1 is where buildContents puts the view; row 0 holds the selector bar.
    return w ? dynamic_cast<ScopeDefView*>(w->controlAt(1, 0)) : nullptr;
}

int ScopeEdit::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* w = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    // The new window has no controls, so the flag must be set before scopeListChanged is called to
    // fill it.
    buildFlag_ = 1;
    currentScope_ = nullptr;
    scopeListChanged(scopeChoice_, nullptr);
    return 1;
}

int ScopeEdit::viewClosed()
{
    // Makes the next window build its controls again.
    buildFlag_ = 1;
    return ViewManager::viewClosed();
}

int ScopeEdit::scopeListChanged(Parameter& choice, MStatus*)
{
    if (!cvCast<OneOfList>(&choice))
        return 0;
    // With no scope left the window is removed, and the flag is set for the one opened later.
    if (!isViewValid()) {
        setValidity();
        destroyWindow();
        buildFlag_ = 1;
        return 1;
    }
    setValidity();
    OrderedView* w = window();
    if (!w)
        return 0;
    // A locked list only disables the window. buildFlag_ is untouched, so contents still due are
    // built by a later call.
    if (scopeChoice_.isLocked()) {
        w->enable(0);
        return 1;
    }
    buildContents();
    // Needed even when buildContents did nothing, because the list's change can have altered which
    // scope is selected.
    scopeSelected(scopeChoice_, nullptr);
    w->enable(1);
    return 1;
}

void ScopeEdit::buildContents()
{
    OrderedView* w = window();
    if (!buildFlag_ || !w)
        return;
    // Cleared before the controls are made, so that a call arriving meanwhile does not build them
    // a second time.
    buildFlag_ = 0;
    // Over File > Open the rows the window kept are bound to this editor's choice and
    // scope in place.
    w->insertControlAt(w->keptOr<SelectorBar>(&scopeChoice_, [&] {
        return new SelectorBar(&scopeChoice_, 10406, VFrame::fromSize(250, 24), w);
    }), 0, 0);
    // Set before the next line, which uses it both to rebind a kept view and to make a new one.
    currentScope_ = cvCast<CvScope>(scopeChoice_.getSelectedObject());
    w->insertControlAt(w->keptOr<ScopeDefView>(currentScope_, [&] { return new ScopeDefView(currentScope_, w, 250, 125); }), 1, 0);
}

int ScopeEdit::scopeSelected(OneOfList& choice, MStatus*)
{
    // The scope is noted even without a window.
    currentScope_ = cvCast<CvScope>(choice.getSelectedObject());
    OrderedView* w = window();
    if (!w)
        return 0;
    if (ScopeDefView* view = defView())
        view->setScope(currentScope_);
    w->setMaxSize();
    return 1;
}

void ScopeEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(kRecordVersion);
    a.putLong(buildFlag_);
    a.putObject(system_);
    a.putObject(&scopeChoice_);
}

void ScopeEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    if (!a.ok())
        return;
    if (!MStatus::readVersion(a, classInfo(), kRecordVersion))
        return;
    const long flag = a.getLong();
    auto* system = a.getReferenceAs<System>();
    // The callbacks are off while the choice is being read, so no half-read state reaches the
    // window. Both ways out below connect them again.
    disconnectCallbacks();
    a.getObject(&scopeChoice_);
    if (!a.ok()) {
        connectCallbacks();
        return;
    }
    buildFlag_ = flag ? 1 : 0;
    system_ = system;
    connectCallbacks();
    // The choice's record holds its selection, not its list: it takes the System's
    // scope list again at the index read, which selects that scope.
    if (system_ && system_->scopeList)
        scopeChoice_.setList(system_->scopeList, std::max(0, scopeChoice_.getSelectedIndex()));
    // Taken after the list is set, as the selection needs it. A negative index was raised to 0
    // above, which asks for the first scope.
    currentScope_ = cvCast<CvScope>(scopeChoice_.getSelectedObject());
    setValidity();
}

int ScopeEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<ScopeEdit>(other);
    // The build state counts here as well, but the selected scope is not compared.
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->buildFlag_ == buildFlag_ ? 1 : 0;
}
