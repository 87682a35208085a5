/*
 * Keeps an ordered list of named object pointers, with a precomputed hash for each item to speed
 * up lookup by name. Items are made by makeItem, which derives the key and hash from the name and
 * the current case mode. Edits to the contents finish changing items_ first and then call
 * listChanged, which sets the modified mark and fires the callbacks. Removing or replacing an item
 * hands its object back undeleted; freeContents is the call that deletes objects.
 */
#include "platform/parameters/GenList.h"

#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_set>

CV_REGISTER(GenList, Parameter)

namespace {
// getItemNameAt returns a reference, so a bad index needs an empty text that outlives the call.
const Text& emptyText()
{
    static const Text empty;
    return empty;
}

std::u16string classText(const VClass& cls)
{
    std::u16string text;
    for (const char* c = cls.name(); *c; ++c)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    return text;
}
} // namespace

GenList::GenList() = default;

GenList::GenList(const Text& name) : Parameter(name) {}

// The objects are left alone here; an owner that wants them deleted calls freeContents first.
GenList::~GenList()
{
    setDeletingFlag();
}

std::u16string GenList::keyOf(const Text& name) const
{
    return Text::foldCase(name.str());
}

namespace {
std::size_t hashOf(const std::u16string& s)
{
    return std::hash<std::u16string_view>()(std::u16string_view(s));
}
bool same(const std::u16string& a, const std::u16string& b)
{
    // libstdc++'s operator== on char16_t strings compares characters before lengths.
    return a.size() == b.size() && std::char_traits<char16_t>::compare(a.data(), b.data(), a.size()) == 0;
}
} // namespace

// Must run whenever an item's name or the list's case mode changes, or getIndexOfName will miss
// the item. In case-sensitive mode the key stays empty and the name itself is hashed; otherwise
// the folded name is kept as the key and hashed, so "Force" and "FORCE" match.
void GenList::rehash(Item& item) const
{
    if (caseSensitive_) {
        item.key.clear();
        item.hash = hashOf(item.name.str());
    } else {
        item.key = keyOf(item.name);
        item.hash = hashOf(item.key);
    }
}

GenList::Item GenList::makeItem(const Text& name, VObject* object) const
{
    Item item{name, object, {}, 0};
    rehash(item);
    return item;
}

// Callbacks run inside this call and may read the list, so call it only when items_ is in its
// final state.
void GenList::listChanged()
{
    setModified(1);
    dispatchListChanges();
}

void GenList::dispatchListChanges(MStatus* status)
{
    listChanges_.fire(*this, status);
}

// A null parameter is refused because its name is needed; the overload with a name accepts a null
// object.
int GenList::addItem(Parameter* parameter)
{
    if (!parameter)
        return 0;
    return addItem(parameter->getParmName(), parameter);
}

// Neither names nor objects are checked for duplicates. A lookup by name or object then finds the
// first one.
int GenList::addItem(const Text& name, VObject* object)
{
    items_.push_back(makeItem(name, object));
    listChanged();
    return 1;
}

VObject* GenList::replaceItemAt(int index, Parameter* parameter)
{
    if (!parameter)
        return nullptr;
    return replaceItemAt(index, parameter->getParmName(), parameter);
}

// The old object goes to the caller, who decides whether to delete it. Null means either a bad
// index or an item that held no object.
VObject* GenList::replaceItemAt(int index, const Text& name, VObject* object)
{
    if (!valid(index))
        return nullptr;
    VObject* old = items_[static_cast<size_t>(index)].object;
    items_[static_cast<size_t>(index)] = makeItem(name, object);
    listChanged();
    return old;
}

// The target is the position in the finished list. Moving 0 to 2 in A B C D first leaves B C D,
// then inserts at 2, giving B C A D.
int GenList::moveItem(int from, int to)
{
    if (!valid(from) || !valid(to))
        return 0;
    // Counts as success, but nothing changed, so no callback fires.
    if (from == to)
        return 1;
    Item item = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    listChanged();
    return 1;
}

VObject* GenList::removeItemNamed(const Text& name)
{
    // A name not found gives -1, which removeItemAt answers with null.
    return removeItemAt(getIndexOfName(name));
}

VObject* GenList::removeItemAt(int index)
{
    if (!valid(index))
        return nullptr;
    VObject* old = items_[static_cast<size_t>(index)].object;
    items_.erase(items_.begin() + index);
    listChanged();
    return old;
}

VObject* GenList::removeItem(VObject* object)
{
    // Only the first item holding this object goes; further items with the same object stay.
    return removeItemAt(getIndexOfItem(object));
}

int GenList::renameItemAt(int index, const Text& name)
{
    if (!valid(index))
        return 0;
    Item& item = items_[static_cast<size_t>(index)];
    // Renaming to the present name succeeds without marking the list modified or firing callbacks.
    if (item.name == name)
        return 1;
    item = makeItem(name, item.object);
    listChanged();
    return 1;
}

int GenList::renameItem(VObject* object, const Text& name)
{
    return renameItemAt(getIndexOfItem(object), name);
}

// The caller owns the new list, but the objects in it are shared with this one. Items without an
// object are left out.
GenList* GenList::getListOfType(const VClass* type) const
{
    auto* list = new GenList();
    list->setCaseSensitive(isCaseSensitive());
    for (const Item& item : items_)
        if (item.object && item.object->isA(type))
            list->items_.push_back(list->makeItem(item.name, item.object));
    return list;
}

const Text& GenList::getItemNameAt(int index) const
{
    return valid(index) ? items_[static_cast<size_t>(index)].name : emptyText();
}

VObject* GenList::getItemAt(int index) const
{
    return valid(index) ? items_[static_cast<size_t>(index)].object : nullptr;
}

VObject* GenList::getItemNamed(const Text& name) const
{
    return getItemAt(getIndexOfName(name));
}

// The stored hash rules out most items cheaply; since different names can share a hash, the text
// is compared as well. In case-blind mode the wanted name is folded once, then compared with the
// stored keys.
int GenList::getIndexOfName(const Text& name) const
{
    const int count = static_cast<int>(items_.size());
    if (caseSensitive_) {
        const std::u16string& wanted = name.str();
        const std::size_t h = hashOf(wanted);
        for (int i = 0; i < count; ++i) {
            const Item& item = items_[static_cast<size_t>(i)];
            if (item.hash == h && same(item.name.str(), wanted))
                return i;
        }
        return -1;
    }
    const std::u16string wanted = keyOf(name);
    const std::size_t h = hashOf(wanted);
    for (int i = 0; i < count; ++i) {
        const Item& item = items_[static_cast<size_t>(i)];
        if (item.hash == h && same(item.key, wanted))
            return i;
    }
    return -1;
}

// Compares addresses, not contents; a null argument finds the first item without an object.
int GenList::getIndexOfItem(const VObject* object) const
{
    const int count = static_cast<int>(items_.size());
    for (int i = 0; i < count; ++i)
        if (items_[static_cast<size_t>(i)].object == object)
            return i;
    return -1;
}

int GenList::includes(const Text& name) const
{
    return getIndexOfName(name) >= 0 ? 1 : 0;
}

int GenList::getCount() const
{
    return static_cast<int>(items_.size());
}

// Drops the items without deleting their objects. An empty list stays silent.
void GenList::removeAll()
{
    if (items_.empty())
        return;
    items_.clear();
    listChanged();
}

void GenList::freeContents()
{
    // The items leave the list first: an object's deletion may call back into the list.
    std::vector<Item> taken;
    taken.swap(items_);
    // Callbacks see an empty list while the objects still exist, so listeners can let go of them
    // before the deletion below. Each item's object is deleted in turn, so an object must stand in
    // the list only once when this is called.
    if (!taken.empty())
        listChanged();
    for (Item& item : taken)
        if (item.object)
            item.object->deleteSelf();
}

void GenList::setCaseSensitive(int sensitive)
{
    bool s = sensitive != 0;
    if (s == caseSensitive_)
        return;
    caseSensitive_ = s;
    // The stored keys and hashes belong to the old mode and would make lookups fail. Names and
    // order stay the same, so no change is announced.
    for (Item& item : items_)
        rehash(item);
}

int GenList::isCaseSensitive() const
{
    return caseSensitive_ ? 1 : 0;
}

GenList::ListChangeCB* GenList::conListChangeCB(const Callback& callback)
{
    return listChanges_.add(callback);
}

void GenList::disconListChangeCB(const Callback& callback)
{
    listChanges_.disconnect(callback);
}

// Orders by character code, on the names or on the folded keys: "a" and "B" sort as B, a when case
// counts and as a, B when it does not. The stable sort keeps items with equal keys in their
// present order.
void GenList::sort()
{
    if (caseSensitive_)
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.name.str() < b.name.str(); });
    else
        std::stable_sort(items_.begin(), items_.end(),
                         [](const Item& a, const Item& b) { return a.key < b.key; });
    listChanged();
}

ListItem GenList::getListItemAt(int index) const
{
    return valid(index)
               ? ListItem(items_[static_cast<size_t>(index)].name, items_[static_cast<size_t>(index)].object)
               : ListItem();
}

// Order matters: items are compared pair by pair. Two objects match when they are the same one or
// when isEqual says so; an object never matches a missing one.
int GenList::isEqual(const VObject* other) const
{
    const GenList* o = cvCast<GenList>(other);
    if (!o || !Parameter::isEqual(other))
        return 0;
    if (o == this)
        return 1;
    if (o->items_.size() != items_.size() || o->caseSensitive_ != caseSensitive_)
        return 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& a = items_[i];
        const Item& b = o->items_[i];
        if (!(a.name == b.name))
            return 0;
        if (a.object != b.object && !(a.object && b.object && a.object->isEqual(b.object)))
            return 0;
    }
    return 1;
}

// Record (version 1): version, the Parameter record, case sensitivity, count, then each
// item's name and object. Reading appends the items read (objects made by the archive
// belong to whoever owns the list's contents), the last one even when its record
// stopped the stream.
void GenList::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    Parameter::putTo(archiver);
    archiver.putLong(caseSensitive_ ? 1 : 0);
    archiver.putLong(static_cast<long>(items_.size()));
    for (const Item& item : items_) {
        // An item of a class this list does not take would be refused where the list is
        // read: the stream stops here (a save then keeps the file it would replace).
        if (!archiver.isImage() && item.object && itemClass_ && !item.object->isA(itemClass_)) {
            archiver.fail({VArchiver::fileFormatError, u"File format error: the list " + getParmName().str() +
                                                           u" holds " + classText(*item.object->iam()) +
                                                           u" where only " + classText(*itemClass_) + u" may stand"});
            return;
        }
        archiver.putString(item.name.str());
        archiver.putObject(item.object);
    }
}

void GenList::getFrom(VArchiver& archiver)
{
    // A record of a version that is not accepted leaves the list unchanged.
    if (!MStatus::readVersion(archiver, classInfo()))
        return;
    Parameter::getFrom(archiver);
    // Set before the items are read, so that makeItem computes their keys in the stored mode.
    setCaseSensitive(archiver.getLong() != 0 ? 1 : 0);
    // Each item is a name and an object: at least a string's and a none's six bytes.
    long count = archiver.getCount(6);
    // Lets the whole batch be announced once after the loop instead of once for each item.
    bool any = false;
    std::unordered_set<const VObject*> held;
    // Reading appends, so objects already in the list count as taken too.
    if (distinctItems_)
        for (const Item& item : items_)
            held.insert(item.object);
    for (long i = 0; i < count && archiver.ok(); ++i) {
        Text name(archiver.getString());
        // The place the list stands at may know its items better than the list's class.
        const VClass* place = archiver.listItemClass();
        // The place's class is used when the list sets none or when it is a kind of the list's
        // class, so it can narrow the choice but not widen it. With neither class given, an object
        // of any class is read.
        const VClass* kind = place && (!itemClass() || place->isA(itemClass())) ? place : itemClass();
        VObject* object = kind ? archiver.getObjectOf(*kind) : archiver.getObject();
        // Items without an object may repeat. A repeated object is not added again, so it keeps a
        // single place in the list.
        if (distinctItems_ && object && !held.insert(object).second) {
            // The same object a second time: it stands in this list once already.
            archiver.fail({VArchiver::fileFormatError, u"File format error"});
            break;
        }
        // An object whose own record stopped the stream was made all the same: it
        // stays an item, so that whoever releases the list's contents releases it too,
        // in the order it releases the rest.
        if (archiver.ok() || object) {
            items_.push_back(makeItem(name, object));
            any = true;
        }
        if (!archiver.ok())
            break;
    }
    if (any)
        listChanged();
}
