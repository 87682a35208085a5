/*
 * Runs a window with a pane selector in row 0 and the chosen pane's definition in row 1. Two
 * callbacks on paneChoice_ drive it: a changed list goes to paneListChanged(), which closes,
 * disables or fills the window, and a changed selection goes to paneSelected(), which rebinds the
 * definition. buildFlag_ is 1 while the rows have yet to be built for the current window, and
 * currentPane_ is the pane the definition was last given.
 */
#include "monitors/RSKPEdit.h"

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "displays/PaneModel.h"
#include "monitors/ChoiceRecord.h"
#include "monitors/PodDefinition.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/SelectorBar.h"
#include "platform/viewutil/WindowValues.h"

CV_REGISTER(RSKPEdit, ViewManager)

namespace {
constexpr long kRecordVersion = 2;
constexpr int kWidth = 350;
} // namespace

RSKPEdit::RSKPEdit() { initialize(); }

RSKPEdit::RSKPEdit(System* system, ApplicationViewManager* views, const VFont* viewFont, VMenuItem* menuItem,
                   VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    initialize();
    storeViewFont(viewFont);
    if (system_)
        paneChoice_.setList(system_->paneList);
}

RSKPEdit::~RSKPEdit()
{
    // The window goes first, while paneChoice_, to which its selector is bound, still exists. The
    // callbacks are disconnected after that.
    ViewManager::destroyWindow();
    disconnectPaneCBs();
}

void RSKPEdit::initialize()
{
    WindowValues::set(*this, "RSKP", 322, 5460, 2512);
    paneChoice_.conSelectionChangeCB(this, &RSKPEdit::paneSelected);
    paneChoice_.conSetupChangeCB(this, &RSKPEdit::paneListChanged);
}

void RSKPEdit::disconnectPaneCBs()
{
    paneChoice_.disconSelectionChangeCB(this, &RSKPEdit::paneSelected);
    paneChoice_.disconSetupChangeCB(this, &RSKPEdit::paneListChanged);
}

OrderedView* RSKPEdit::window() const { return dynamic_cast<OrderedView*>(getWindow()); }

PodDefinition* RSKPEdit::definitionView() const
{
    OrderedView* w = window();
    // While buildFlag_ is set, row 1 is not yet bound to this editor, so no view is reported.
    return w && !buildFlag_ ? dynamic_cast<PodDefinition*>(w->controlAt(1, 0)) : nullptr;
}

int RSKPEdit::isViewValid() { return paneChoice_.getList() && paneChoice_.getCount() > 0 ? 1 : 0; }

int RSKPEdit::createWindow()
{
    if (!isViewValid())
        return 0;
    auto* w = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    currentPane_ = nullptr;
    // Set before paneListChanged(), because buildContents() does nothing while the flag is 0.
    buildFlag_ = 1;
    paneListChanged(paneChoice_, nullptr);
    // The window is asked for again because paneListChanged() may have destroyed it.
    if (window())
        window()->setMaxSize();
    return 1;
}

int RSKPEdit::viewClosed()
{
    buildFlag_ = 1;
    return ViewManager::viewClosed();
}

void RSKPEdit::destroyWindow()
{
    buildFlag_ = 1;
    ViewManager::destroyWindow();
}

int RSKPEdit::paneListChanged(Parameter& p, MStatus*)
{
    if (!cvCast<OneOfList>(&p))
        return 0;
    setValidity();
    if (!isViewValid()) {
        // No pane left: the window goes with its bindings.
        currentPane_ = nullptr;
        destroyWindow();
        return 0;
    }
    // A pane that left the list is no longer the one shown.
    if (currentPane_ && paneChoice_.getList()->getIndexOfItem(currentPane_) < 0)
        currentPane_ = nullptr;
    OrderedView* w = window();
    if (!w)
        return 1;
    // A locked choice leaves the rows as they are and the window disabled; a later call with the
    // choice unlocked fills and enables it.
    if (paneChoice_.isLocked()) {
        w->enable(0);
        return 1;
    }
    buildContents();
    // Right after a build the pane already matches and only the size is renewed. When the rows
    // were built earlier and the shown pane has left the list, currentPane_ is null here and the
    // definition moves to the new selection.
    paneSelected(paneChoice_, nullptr);
    if (window())
        window()->enable(1);
    return 1;
}

void RSKPEdit::buildContents()
{
    OrderedView* w = window();
    if (!w || !buildFlag_)
        return;
    buildFlag_ = 0;
    // Over File > Open the rows the window kept are bound to this editor's choice and
    // pane in place.
    w->insertControlAt(w->keptOr<SelectorBar>(&paneChoice_, [&] {
        return new SelectorBar(&paneChoice_, 5461, VFrame::fromSize(kWidth, 24), w);
    }), 0, 0);
    // Must be set before the next line, which binds or builds the definition with it.
    currentPane_ = cvCast<PaneModel>(paneChoice_.getSelectedObject());
    w->insertControlAt(w->keptOr<PodDefinition>(currentPane_, [&] { return new PodDefinition(currentPane_, w, kWidth, 140); }), 1, 0);
}

int RSKPEdit::paneSelected(OneOfList&, MStatus*)
{
    OrderedView* w = window();
    if (!isViewValid() || !w)
        return 0;
    auto* chosen = cvCast<PaneModel>(paneChoice_.getSelectedObject());
    if (chosen != currentPane_) {
        currentPane_ = chosen;
        if (PodDefinition* d = definitionView())
            d->setPane(chosen);
    }
    w->setMaxSize();
    return 1;
}

void RSKPEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    // What the window looks at (the object picked, the page shown, its rebuild state)
    // is no setting: an image compared for changes to save ends here.
    if (a.isImage())
        return;
    a.putLong(kRecordVersion);
    // getFrom() reads these fields in the same order, so a change here needs a new version number
    // and a matching branch there.
    a.putLong(buildFlag_);
    a.putObject(system_);
    ChoiceRecord::put(a, paneChoice_);
}

void RSKPEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    const long version = a.getLong();
    if (!a.ok())
        return;
    if (version != 1 && version != 2) {
        refuseRecordVersion(a, classInfo());
        return;
    }
    const long flag = a.getLong();
    auto* system = a.getReferenceAs<System>();
    // system_ and buildFlag_ are assigned only after the whole record has been read and a System
    // found.
    if (!ChoiceRecord::get(a, paneChoice_) || !system)
        return;
    system_ = system;
    // Any nonzero value becomes 1, so a stored 5 compares equal to 1 in isEqual().
    buildFlag_ = flag ? 1 : 0;
    if (version == 1)
        paneChoice_.setList(system_->paneList);
    else
        ChoiceRecord::rebind(paneChoice_, system_->paneList);
}

// currentPane_ is left out of the comparison; the selection counts through paneChoice_.
int RSKPEdit::isEqual(const VObject* other) const
{
    const auto* o = cvCast<RSKPEdit>(other);
    return o && ViewManager::isEqual(other) && o->system_ == system_ && o->buildFlag_ == buildFlag_ &&
                   paneChoice_.isEqual(&o->paneChoice_)
               ? 1
               : 0;
}
