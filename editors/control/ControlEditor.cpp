/*
 * Runs the life of an editor window whose rows are selector bars, a definition group and the shown
 * object's own editor. createWindow has the derived class build the rows, and refreshViews later
 * rebinds the group and swaps the last row. State changes of the System end in testsRunningCB,
 * which updates the locks and the notice. Label lists enter through installLabels, and only picks
 * made outside it reach applyLabel.
 */
#include "editors/control/ControlEditor.h"

#include "core/system/System.h"
#include "editors/control/TypeGroupView.h"
#include "platform/parameters/GenList.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>

CV_REGISTER_ABSTRACT(ControlEditor, ViewManager)

ControlEditor::ControlEditor()
{
    // system_ is still null here, so only the label callback is connected; adoptSystem connects
    // the rest.
    connectCallbacks();
}

ControlEditor::ControlEditor(System* system, ApplicationViewManager* views, VMenuItem* menuItem,
                             VButton* button)
    : ViewManager(views, menuItem, button), system_(system)
{
    connectCallbacks();
}

ControlEditor::~ControlEditor()
{
    disconnectSystem();
    unlocked(labelChoice_, [&] { labelChoice_.clearSelectCB(); });
    // labels_ is declared after labelChoice_ and is destroyed first, so the choice must let go of
    // the list before that.
    labelChoice_.releaseList();
}

void ControlEditor::connectCallbacks()
{
    // adoptSystem runs this a second time; the flag keeps the state callbacks from being connected
    // twice.
    if (system_ && !systemCallbacks_) {
        system_->conTestsRunningCB(System::StateCB(this, &ControlEditor::testsRunningCB));
        system_->conHydraulicsOnCB(System::StateCB(this, &ControlEditor::hydraulicsOnCB));
        systemCallbacks_ = true;
    }
    unlocked(labelChoice_, [&] { labelChoice_.setSelectCB(this, &ControlEditor::labelChosen); });
}

void ControlEditor::disconnectSystem()
{
    if (system_ && systemCallbacks_) {
        system_->disconTestsRunningCB(System::StateCB(this, &ControlEditor::testsRunningCB));
        system_->disconHydraulicsOnCB(System::StateCB(this, &ControlEditor::hydraulicsOnCB));
    }
    systemCallbacks_ = false;
}

void ControlEditor::adoptSystem(System* system)
{
    // A System is taken once: a later one, such as that of a record read into a working editor, is
    // ignored.
    if (!system || system_)
        return;
    system_ = system;
    connectCallbacks();
    systemAdopted();
}

int ControlEditor::isTestsRunning() const
{
    return system_ && system_->testsRunning ? 1 : 0;
}

int ControlEditor::isHydraulicsOn() const
{
    return system_ && system_->hydraulicsOn ? 1 : 0;
}

int ControlEditor::testsRunningCB(long)
{
    if (TypeGroupView* view = typeView())
        view->applyLockState();
    tellLock();
    return 1;
}

void ControlEditor::tellLock()
{
    // A locked window says why, and what unlocks it.
    if (OrderedView* w = window())
        w->setNotice(isTestsRunning() ? Text::resource(2049) : isHydraulicsOn() ? Text::resource(2048) : Text());
}

int ControlEditor::hydraulicsOnCB(long state)
{
    // Both states lead to the same locks and notice, which are read afresh from the System, so the
    // argument does not matter.
    return testsRunningCB(state);
}

// ---- Labels ----

void ControlEditor::installLabels(std::unique_ptr<GenList> labels, const Text& own)
{
    // The old list lives until this function returns, so the choice never refers to a deleted list
    // while setList switches over.
    std::unique_ptr<GenList> old = std::move(labels_);
    labels_ = std::move(labels);
    // -1 stands for no selection: the object has no label, or there is no list.
    const int index = own.isEmpty() || !labels_ ? -1 : labels_->getIndexOfName(own);
    // A selection made by setList comes back through labelChosen, which the flag stops from
    // writing to the object.
    quietLabels_ = true;
    labelChoice_.setList(labels_.get(), index);
    quietLabels_ = false;
}

int ControlEditor::labelChosen(ListItem& item, MStatus* status)
{
    if (quietLabels_)
        return 1;
    return applyLabel(item, status);
}

// ---- The window ----

OrderedView* ControlEditor::window() const
{
    return dynamic_cast<OrderedView*>(getWindow());
}

TypeGroupView* ControlEditor::typeView() const
{
    OrderedView* w = window();
    return w && w->getNumRows() > typeRow() ? cvCast<TypeGroupView>(w->controlAt(typeRow(), 0)) : nullptr;
}

int ControlEditor::createWindow()
{
    auto* w = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(w);
    initWindowParms();
    // Asks buildContents for a full build, since the new window has no rows of this manager yet.
    buildFlag_ = 1;
    buildContents();
    tellLock();
    w->enable(1);
    w->show();
    return 1;
}

void ControlEditor::refreshViews()
{
    OrderedView* w = window();
    if (!w)
        return;
    if (TypeGroupView* view = typeView())
        view->bindModel(this);
    const int modelRow = typeRow() + 1;
    // The model row exists only if the last makeModelView gave a view. With typeRow() 1 it is row
    // 2, so a count of 3 means there is one to remove and delete, and a count of 2 means there is
    // none.
    if (w->getNumRows() > modelRow)
        delete w->removeControlAt(modelRow, 0);
    if (auto* view = dynamic_cast<VWindow*>(makeModelView(w)))
        w->insertControlAt(view, modelRow, 0);
    w->relayout();
}

int ControlEditor::viewClosed()
{
    buildFlag_ = 1;
    return ViewManager::viewClosed();
}

void ControlEditor::destroyWindow()
{
    buildFlag_ = 1;
    ViewManager::destroyWindow();
}

