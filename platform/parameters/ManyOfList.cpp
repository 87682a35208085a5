/*
 * Keeps an ordered selection in step with a followed list. Selecting or deselecting checks the
 * request, asks the mapped callback, edits the selection, then fires the selection-change
 * callbacks followed by the setup change. When the list changes or is deleted, its callbacks drop
 * chosen objects it no longer offers and copy new names, without asking the deselect callback.
 * Names read from an archive wait until setList can look them up, so a restored choice appears
 * only once a list is given.
 */
#include "platform/parameters/ManyOfList.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(ManyOfList, Parameter)

ManyOfList::ManyOfList() = default;

ManyOfList::ManyOfList(const Text& name) : Parameter(name) {}

ManyOfList::~ManyOfList()
{
    setDeletingFlag();
    // Disconnects both callbacks, so a list that outlives this object does not call into it.
    follow(nullptr);
}

void ManyOfList::follow(GenList* list)
{
    if (list == list_)
        return;
    if (list_) {
        list_->disconListChangeCB(this, &ManyOfList::listChangedCB);
        list_->disconSetupChangeCB(this, &ManyOfList::listSetupCB);
    }
    list_ = list;
    if (list_) {
        list_->conListChangeCB(this, &ManyOfList::listChangedCB);
        list_->conSetupChangeCB(this, &ManyOfList::listSetupCB);
    }
}

bool ManyOfList::prune()
{
    bool any = false;
    // Runs from the end because a removal shifts the later positions: of items 0, 1, 2, removing 1
    // moves 2 down to 1, which was already checked.
    for (int i = selection_.getCount() - 1; i >= 0; --i) {
        VObject* object = selection_.getItemAt(i);
        if (!list_ || list_->getIndexOfItem(object) < 0) {
            selection_.removeItemAt(i);
            any = true;
        }
    }
    return any;
}

void ManyOfList::selectionChanged(MStatus* status)
{
    selectionChanges_.fire(*this, status);
    changed(status);
}

int ManyOfList::setList(GenList* list, MStatus* status)
{
    // The new list must be in place first, since prune tests against it. With none, prune empties
    // the selection and pending names stay for a later list.
    follow(list);
    bool moved = prune();
    if (list_ && !pendingNames_.empty()) {
        for (const Text& name : pendingNames_) {
            int index = list_->getIndexOfName(name);
            // Names the list lacks are dropped for good, and a name whose object is already chosen
            // is skipped, so the object is not entered twice.
            if (index >= 0 && !isSelected(list_->getItemAt(index))) {
                selection_.addItem(list_->getItemNameAt(index), list_->getItemAt(index));
                moved = true;
            }
        }
        pendingNames_.clear();
    }
    if (moved)
        selectionChanges_.fire(*this, status);
    if (status)
        status->clear();
    changed(status);
    return 1;
}

int ManyOfList::isIndexSelected(int index) const
{
    return list_ && index >= 0 && index < list_->getCount() && isSelected(list_->getItemAt(index)) ? 1 : 0;
}

int ManyOfList::selectIndex(int index, MStatus* status)
{
    if (!list_ || index < 0 || index >= list_->getCount()) {
        MStatus s(1);
        s << u"No such entry in the list.";
        MStatus::handleIt(s, status);
        return 0;
    }
    VObject* object = list_->getItemAt(index);
    if (isSelected(object)) {
        if (status)
            status->clear();
        return 1;
    }
    ListItem item = list_->getListItemAt(index);
    // With a callback mapped, the status is its to fill; only without one is it cleared here.
    if (selectCB_.willCall()) {
        if (!selectCB_.call(1, item, status))
            return 0;
    } else if (status) {
        status->clear();
    }
    selection_.addItem(list_->getItemNameAt(index), object);
    selectionChanged(status);
    return 1;
}

int ManyOfList::selectObject(VObject* object, MStatus* status)
{
    // An object not in the list, or no list, becomes -1, which selectIndex refuses with its
    // message.
    return selectIndex(list_ ? list_->getIndexOfItem(object) : -1, status);
}

int ManyOfList::deselectObject(VObject* object, MStatus* status)
{
    int position = selection_.getIndexOfItem(object);
    // Nothing to remove is no error: the status is cleared, though the result is 0 as for a
    // refusal.
    if (position < 0) {
        if (status)
            status->clear();
        return 0;
    }
    ListItem item = selection_.getListItemAt(position);
    if (deselectCB_.willCall()) {
        if (!deselectCB_.call(1, item, status))
            return 0;
    } else if (status) {
        status->clear();
    }
    selection_.removeItem(object);
    selectionChanged(status);
    return 1;
}

int ManyOfList::deselectIndex(int index, MStatus* status)
{
    return deselectObject(list_ ? list_->getItemAt(index) : nullptr, status);
}

int ManyOfList::moveSelected(int from, int to, MStatus* status)
{
    if (!selection_.moveItem(from, to))
        return 0;
    if (status)
        status->clear();
    selectionChanged(status);
    return 1;
}

void ManyOfList::clearSelection(MStatus* status)
{
    if (selection_.getCount() == 0)
        return;
    selection_.removeAll();
    selectionChanged(status);
}

int ManyOfList::listChangedCB(GenList&, MStatus* status)
{
    // Gone objects leave first, so the loop below renames only those that stay. Renames fire no
    // selection change, only the setup change.
    if (prune())
        selectionChanges_.fire(*this, status);
    // Names may have changed: the selection shows the list's present names.
    for (int i = 0; i < selection_.getCount(); ++i) {
        int index = list_->getIndexOfItem(selection_.getItemAt(i));
        if (index >= 0 && !(selection_.getItemNameAt(i) == list_->getItemNameAt(index)))
            selection_.renameItemAt(i, list_->getItemNameAt(index));
    }
    changed(status);
    return 1;
}

int ManyOfList::listSetupCB(Parameter& list, MStatus*)
{
    // Other setup changes are ignored. Unfollowing first makes list_ none, so prune then empties
    // the whole selection instead of searching the dying list.
    if (list.isDeleting() && &list == list_) {
        follow(nullptr);
        bool any = prune();
        if (!isDeleting()) {
            if (any)
                selectionChanges_.fire(*this, nullptr);
            changed();
        }
    }
    return 1;
}

ManyOfList::SelectCB* ManyOfList::setSelectCB(const Callback& callback)
{
    // The signature must match before the cast below, which checks nothing itself.
    if (isLocked() || callback.signature() != SelectCB::signatureTag())
        return nullptr;
    return selectCB_.map(static_cast<const SelectCB&>(callback));
}

ManyOfList::SelectCB* ManyOfList::setDeselectCB(const Callback& callback)
{
    if (isLocked() || callback.signature() != SelectCB::signatureTag())
        return nullptr;
    return deselectCB_.map(static_cast<const SelectCB&>(callback));
}

ManyOfList::SelectionChangeCB* ManyOfList::conSelectionChangeCB(const Callback& callback)
{
    return selectionChanges_.add(callback);
}

void ManyOfList::disconSelectionChangeCB(const Callback& callback)
{
    selectionChanges_.disconnect(callback);
}

int ManyOfList::isEqual(const VObject* other) const
{
    const ManyOfList* o = cvCast<ManyOfList>(other);
    if (!o || !Parameter::isEqual(other))
        return 0;
    // Order counts: the same items chosen in another order are not equal.
    return o == this || o->selection_.isEqual(&selection_);
}

// Record (version 1): version, the Parameter record, the count and names of the chosen
// items in selection order. The list is not stored; the names read are chosen again, in
// their order, when the model gives the list (`setList`).
void ManyOfList::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
    archiver.putLong(selection_.getCount());
    for (int i = 0; i < selection_.getCount(); ++i)
        archiver.putString(selection_.getItemNameAt(i).str());
}

void ManyOfList::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
    pendingNames_.clear();
    // Each name is a string of at least five bytes.
    long count = archiver.getCount(5);
    for (long i = 0; i < count && archiver.ok(); ++i)
        pendingNames_.push_back(Text(archiver.getString()));
}
