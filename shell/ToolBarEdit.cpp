/*
 * Keeps a choice of window managers in step with the toolbar selection held by the view root.
 * Opening the window runs fillChoice, which copies that selection into the choice; a change made
 * in the lists comes back through selectionChanged, which merges it into the selection and
 * rebuilds the toolbar. The flag filling_ keeps the first direction from setting off the second.
 * The selection belongs to the view root, so this manager's own record adds just a version.
 */
#include "shell/ToolBarEdit.h"

#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ListTransferView.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/winkit/VArchiver.h"
#include "shell/CorvantaViews.h"
#include "shell/ReservedViewManager.h"
#include "shell/ShellSlots.h"

#include <algorithm>
#include <vector>

CV_REGISTER(ToolBarEdit, ViewManager)

ToolBarEdit::ToolBarEdit()
{
    ShellSlots::initialize(*this, ShellSlots::ToolBarEdit);
    choice_.conSelectionChangeCB(this, &ToolBarEdit::selectionChanged);
}

ToolBarEdit::ToolBarEdit(CorvantaViews* views, const VFont* viewFont, VMenuItem* menuItem, VButton* button)
    : ViewManager(views, menuItem, button)
{
    ShellSlots::initialize(*this, ShellSlots::ToolBarEdit);
    storeViewFont(viewFont);
    choice_.conSelectionChangeCB(this, &ToolBarEdit::selectionChanged);
}

ToolBarEdit::~ToolBarEdit()
{
    // The window goes first because its lists work on choice_. The callback is disconnected before
    // the list is released, so emptying the choice cannot count as a change by the operator.
    destroyWindow();
    choice_.disconSelectionChangeCB(this, &ToolBarEdit::selectionChanged);
    choice_.releaseList();
    managers_.removeAll();
}

void ToolBarEdit::fillChoice()
{
    ApplicationViewManager* views = getAppViewManager();
    filling_ = true;
    // The choice lets go of its selection and list before managers_ is emptied, since it refers to
    // the entries there.
    choice_.clearSelection();
    choice_.releaseList();
    managers_.removeAll();
    if (views) {
        for (int i = 0; i < views->getNumViewManagers(); ++i) {
            ViewManager* m = views->viewModelAt(i);
            if (m && !cvCast<ReservedViewManager>(m))
                managers_.addItem(m->getCaption(), m);
        }
        choice_.setList(&managers_);
        // Selecting in toolbar order gives the choice that order. An index that names no manager,
        // or a reserved one left out of the list above, is passed over.
        for (int index : views->getToolbarSelection())
            if (ViewManager* m = views->viewModelAt(index); m && managers_.getIndexOfItem(m) >= 0)
                choice_.selectObject(m);
    }
    filling_ = false;
}

int ToolBarEdit::selectionChanged(ManyOfList& choice, MStatus*)
{
    ApplicationViewManager* views = getAppViewManager();
    // Without the filling_ test, clearing the choice in fillChoice would arrive here as nothing
    // chosen and take the listed windows off the toolbar.
    if (filling_ || !views)
        return 1;
    // The toolbar keeps its order: buttons still chosen stay where they were, new
    // ones go to the end. Places whose window the program does not have yet keep
    // their selection.
    std::vector<int> selection;
    // With 0, 4 and 11 on the toolbar, taking out 4 and adding 10 leaves 0 and 11 after this loop;
    // the next one appends 10, giving 0, 11, 10.
    for (int index : views->getToolbarSelection()) {
        ViewManager* m = views->viewModelAt(index);
        if (!m || cvCast<ReservedViewManager>(m) || choice.isSelected(m))
            selection.push_back(index);
    }
    for (int i = 0; i < choice.getSelectedCount(); ++i) {
        const int index = views->indexOf(cvCast<ViewManager>(choice.getSelectedAt(i)));
        // Skips managers the view root does not know and those the first loop already kept, so no
        // button appears twice.
        if (index >= 0 && std::find(selection.begin(), selection.end(), index) == selection.end())
            selection.push_back(index);
    }
    // The new selection must be stored before the rebuild, which makes the buttons from it.
    views->setToolbarSelection(std::move(selection));
    views->rebuildToolbar();
    return 1;
}

int ToolBarEdit::createWindow()
{
    // Filled anew at each opening, before the lists are made, so they start from the present
    // toolbar and managers.
    fillChoice();
    auto* window = OrderedView::forManager<OrderedView>(this, getFrame(), 0, getViewFont());
    setWindow(window);
    initWindowParms();
    const Text left = Text::resource(2101);
    const Text right = Text::resource(2102);
    auto* transfer = new ListTransferView(&choice_, VFrame(VFrame::encodeFraction(0), VFrame::encodeFraction(0), 350, 140),
                                          window);
    window->insertControlAt(transfer, 0, 0);
    transfer->setTitles(left, right);
    window->setMaxSize();
    window->show();
    return 1;
}

int ToolBarEdit::viewClosed() { return ViewManager::viewClosed(); }

void ToolBarEdit::putTo(VArchiver& a)
{
    ViewManager::putTo(a);
    a.putLong(1);
}

void ToolBarEdit::getFrom(VArchiver& a)
{
    ViewManager::getFrom(a);
    // The result can be ignored because nothing follows the version in this record.
    MStatus::readVersion(a, classInfo(), 1);
}

int ToolBarEdit::isEqual(const VObject* other) const
{
    return cvCast<ToolBarEdit>(other) && ViewManager::isEqual(other) ? 1 : 0;
}
