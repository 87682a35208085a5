/*
 * Keeps one selected entry of a followed list as an index, an object and a name, which are updated
 * together. Picks by index, object or name all end in pick(), which asks the select callback
 * before it stores anything. Changes of the list come back through listChangedCB, which finds the
 * entry again, and through listSetupCB, which lets go of a list being deleted. The new state is
 * stored before the selection-change callbacks fire, and these fire before the setup-change
 * callbacks.
 */
#include "platform/parameters/OneOfList.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(OneOfList, Parameter)

namespace {
const Text& emptyText()
{
    static const Text empty;
    return empty;
}
} // namespace

OneOfList::OneOfList() = default;

OneOfList::OneOfList(const Text& name) : Parameter(name) {}

OneOfList::~OneOfList()
{
    setDeletingFlag();
    // Disconnects both callbacks, since the list is not owned and may outlive this choice.
    follow(nullptr);
}

void OneOfList::follow(GenList* list)
{
    // Giving the same list again must not connect the callbacks a second time.
    if (list == list_)
        return;
    if (list_) {
        list_->disconListChangeCB(this, &OneOfList::listChangedCB);
        list_->disconSetupChangeCB(this, &OneOfList::listSetupCB);
    }
    list_ = list;
    if (list_) {
        list_->conListChangeCB(this, &OneOfList::listChangedCB);
        list_->conSetupChangeCB(this, &OneOfList::listSetupCB);
    }
}

const Text& OneOfList::getItemNameAt(int index) const
{
    return list_ ? list_->getItemNameAt(index) : emptyText();
}

int OneOfList::setList(GenList* list, MStatus* status)
{
    return takeList(list, list && list->getCount() > 0 ? 0 : -1, status);
}

int OneOfList::setList(GenList* list, int index, MStatus* status)
{
    return takeList(list, index, status);
}

int OneOfList::setList(GenList* list, const Text& name, MStatus* status)
{
    return takeList(list, list ? list->getIndexOfName(name) : -1, status);
}

int OneOfList::takeList(GenList* list, int index, MStatus* status)
{
    // The list is switched before the pick, so the select callback already finds the new list in
    // getList(), and a refusal does not bring the old one back.
    follow(list);
    int result = 1;
    if (list_ && index >= 0 && index < list_->getCount()) {
        result = pick(index, status);
        // An old object now at place 3 gives index 3, whatever its index was before. A selection
        // without an object is dropped here, even if its name is in the new list.
        if (!result) {
            // Refused: the previous selection when its object is still offered, else none.
            int keep = selectedObject_ ? list_->getIndexOfItem(selectedObject_) : -1;
            selected_ = keep;
            selectedObject_ = keep >= 0 ? list_->getItemAt(keep) : nullptr;
            selectedName_ = keep >= 0 ? list_->getItemNameAt(keep) : Text();
        }
    } else {
        selected_ = -1;
        selectedObject_ = nullptr;
        selectedName_.clear();
        if (status)
            status->clear();
    }
    // Both kinds of callback fire here even after a refusal or with an unchanged index, because
    // the list itself may be new.
    dispatchSelectionChanges(status);
    changed(status);
    // The result is 0 only for a refused pick; an empty list or an index out of range selects
    // nothing and still gives 1.
    return result;
}

void OneOfList::releaseList()
{
    takeList(nullptr, -1, nullptr);
}

int OneOfList::pick(int index, MStatus* status)
{
    ListItem item = list_->getListItemAt(index);
    if (selectCB_.willCall()) {
        if (!selectCB_.call(1, item, status))
            return 0;
    } else if (status) {
        // With no callback to fill the status, an old message in it is cleared.
        status->clear();
    }
    // The selection is read from the list by index, not from the item handed to the callback.
    selected_ = index;
    selectedObject_ = list_->getItemAt(index);
    selectedName_ = list_->getItemNameAt(index);
    return 1;
}

int OneOfList::setSelectedIndex(int index, MStatus* status)
{
    if (!list_ || index < 0 || index >= list_->getCount()) {
        MStatus s(1);
        s << u"No such entry in the list.";
        MStatus::handleIt(s, status);
        return 0;
    }
    // Kept because pick() overwrites selected_. Picking 2 again while 2 is selected fires the
    // selection-change callbacks but not the setup-change ones.
    int before = selected_;
    if (!pick(index, status))
        return 0;
    dispatchSelectionChanges(status);
    if (before != selected_)
        changed(status);
    return 1;
}

int OneOfList::setSelectedObject(VObject* object, MStatus* status)
{
    // Without a list the index is -1, which setSelectedIndex refuses with its message.
    return setSelectedIndex(list_ ? list_->getIndexOfItem(object) : -1, status);
}

int OneOfList::setSelectedName(const Text& name, MStatus* status)
{
    return setSelectedIndex(list_ ? list_->getIndexOfName(name) : -1, status);
}

int OneOfList::getSelectedItem(ListItem& out, MStatus* status) const
{
    if (selected_ < 0 || !list_) {
        out = ListItem();
        return 0;
    }
    out = list_->getListItemAt(selected_);
    // The callback works on the caller's item, so the stored selection stays as it is; its result
    // is not used.
    if (getCB_.willCall())
        getCB_.call(1, out, status);
    return 1;
}

VObject* OneOfList::getSelectedObject() const
{
    ListItem item;
    getSelectedItem(item);
    return item.getObject();
}

Text OneOfList::getSelectedName() const
{
    ListItem item;
    getSelectedItem(item);
    return item.getName();
}

int OneOfList::listChangedCB(GenList& list, MStatus* status)
{
    int index = -1;
    if (selected_ >= 0) {
        // The object is looked up before the name, so a renamed entry is still found. With A, B, C
        // and B selected at 1, removing A gives index 0, and the selection counts as moved.
        if (selectedObject_)
            index = list.getIndexOfItem(selectedObject_);
        if (index < 0)
            index = list.getIndexOfName(selectedName_);
        // An entry without an object that was renamed keeps its place.
        if (index < 0 && !selectedObject_ && selected_ < list.getCount())
            index = selected_;
    }
    // This also applies when nothing was selected: a list that gets its first entry has entry 0
    // selected, without asking the select callback.
    if (index < 0 && list.getCount() > 0)
        index = 0;
    VObject* object = index >= 0 ? list.getItemAt(index) : nullptr;
    // Comparing the object too catches a different object that now stands at the same index.
    bool moved = index != selected_ || object != selectedObject_;
    selected_ = index;
    selectedObject_ = object;
    selectedName_ = index >= 0 ? list.getItemNameAt(index) : Text();
    if (moved)
        dispatchSelectionChanges(status);
    changed(status);
    return 1;
}

int OneOfList::listSetupCB(Parameter& list, MStatus*)
{
    // Other setup changes of the list are ignored; only its deletion matters here.
    if (list.isDeleting() && &list == list_) {
        follow(nullptr);
        selected_ = -1;
        selectedObject_ = nullptr;
        selectedName_.clear();
        // A choice that is itself being destroyed tells no one.
        if (!isDeleting()) {
            dispatchSelectionChanges();
            changed();
        }
    }
    return 1;
}

OneOfList::SelectCB* OneOfList::setSelectCB(const Callback& callback)
{
    // The signature check is what makes the static_cast below valid.
    if (isLocked() || callback.signature() != SelectCB::signatureTag())
        return nullptr;
    return selectCB_.map(static_cast<const SelectCB&>(callback));
}

void OneOfList::clearSelectCB()
{
    selectCB_.unmap();
}

OneOfList::GetCB* OneOfList::setGetCB(const Callback& callback)
{
    if (isLocked() || callback.signature() != GetCB::signatureTag())
        return nullptr;
    return getCB_.map(static_cast<const GetCB&>(callback));
}

void OneOfList::clearGetCB()
{
    getCB_.unmap();
}

OneOfList::SelectionChangeCB* OneOfList::conSelectionChangeCB(const Callback& callback)
{
    return selectionChanges_.add(callback);
}

void OneOfList::disconSelectionChangeCB(const Callback& callback)
{
    selectionChanges_.disconnect(callback);
}

void OneOfList::dispatchSelectionChanges(MStatus* status)
{
    selectionChanges_.fire(*this, status);
}

int OneOfList::isEqual(const VObject* other) const
{
    const OneOfList* o = cvCast<OneOfList>(other);
    if (!o || !Parameter::isEqual(other))
        return 0;
    if (o == this)
        return 1;
    // Two choices without a list count as having equal lists; the selected names are not compared.
    bool listsEqual = o->list_ == list_ || (o->list_ && list_ && o->list_->isEqual(list_));
    return listsEqual && o->selected_ == selected_;
}

// Record (version 1): version, the Parameter record, selected index, selected name. The
// list is not stored (it belongs to the model, which gives it again); until then the
// stored index stands.
void OneOfList::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
    archiver.putLong(selected_);
    archiver.putString(selectedName_.str());
}

void OneOfList::getFrom(VArchiver& archiver)
{
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
    // Index and name are both read before the list is looked at, so the archive position is the
    // same either way.
    long index = archiver.getLong();
    Text name(archiver.getString());
    if (list_) {
        // The name wins over the index: a record with index 2 whose name now stands at 4 selects
        // 4. The index serves only when the name is not found and it fits the list. No select
        // callback is asked.
        int found = list_->getIndexOfName(name);
        if (found < 0 && index >= 0 && index < list_->getCount())
            found = static_cast<int>(index);
        selected_ = found;
        selectedObject_ = list_->getItemAt(found);
        selectedName_ = list_->getItemNameAt(found);
    } else {
        // Until a list is given, getSelectedIndex() returns the stored index while
        // getSelectedItem() still returns 0.
        selected_ = index >= 0 ? static_cast<int>(index) : -1;
        selectedObject_ = nullptr;
        selectedName_ = name;
    }
}
