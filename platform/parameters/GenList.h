#pragma once
// GenList: an ordered list of (name, object) items. Look-ups give -1 (or
// none) when absent; removals return the object; the list owns no object
// (`freeContents` deletes them). Names compare exactly, or without regard to letter case
// after `setCaseSensitive(0)`; the first matching item wins. Objects may be none.
//
// List-change callbacks (GenList&, MStatus*) are fired after every change of the
// contents (membership, order, names).

#include "platform/parameters/ListItem.h"
#include "platform/parameters/Parameter.h"

#include <string>
#include <vector>

class GenList : public Parameter
{
    CV_CLASS(GenList)
public:
    using ListChangeCB = Callback2Ptr<int, GenList&, MStatus*>;

    GenList();
    explicit GenList(const Text& name);
    ~GenList() override;

    // Virtual operations in their fixed slot order.
    // Appends (the parameter's name, the parameter); 1 when added.
    virtual int addItem(Parameter* parameter);
    virtual int addItem(const Text& name, VObject* object);
    // Replaces item `index`; returns the object it held (none when index is out of range).
    virtual VObject* replaceItemAt(int index, Parameter* parameter);
    virtual VObject* replaceItemAt(int index, const Text& name, VObject* object);
    // Moves item `from` to position `to`; 1 when both are valid.
    virtual int moveItem(int from, int to);
    virtual VObject* removeItemNamed(const Text& name);
    virtual VObject* removeItemAt(int index);
    virtual VObject* removeItem(VObject* object);
    virtual int renameItemAt(int index, const Text& name);
    virtual int renameItem(VObject* object, const Text& name);
    // A new list (the caller owns it) of the items whose object is of `type`.
    virtual GenList* getListOfType(const VClass* type) const;
    virtual const Text& getItemNameAt(int index) const;
    virtual VObject* getItemAt(int index) const;
    virtual VObject* getItemNamed(const Text& name) const;
    virtual int getIndexOfName(const Text& name) const;
    virtual int getIndexOfItem(const VObject* object) const;
    virtual int includes(const Text& name) const;
    virtual int getCount() const;
    virtual void removeAll();
    // Removes every item and deletes its object (`deleteSelf`).
    virtual void freeContents();
    virtual void setCaseSensitive(int sensitive);
    virtual int isCaseSensitive() const;
    virtual ListChangeCB* conListChangeCB(const Callback& callback);
    virtual void disconListChangeCB(const Callback& callback);
    // Orders the items by name (stable; letter case as the list compares).
    virtual void sort();

    template <class Obj, class MemPtr> ListChangeCB* conListChangeCB(Obj* object, MemPtr member)
    {
        return conListChangeCB(ListChangeCB(object, member));
    }
    template <class Obj, class MemPtr> void disconListChangeCB(Obj* object, MemPtr member)
    {
        disconListChangeCB(ListChangeCB(object, member));
    }

    // The class every item's object is of (or derives from); none (the default) for a
    // list that holds objects of any class. Reading a record, an item of any other
    // class is a format error and is not made, so a damaged file cannot put an object
    // (a text of another record, a marker) where the list's users expect their kind.
    void setItemClass(const VClass* cls) { itemClass_ = cls; }
    const VClass* itemClass() const { return itemClass_; }
    // A list that holds each object once (a list of the configuration's objects): an
    // object read a second time into it is a format error, and reading stops there.
    void setDistinctItems(bool distinct) { distinctItems_ = distinct; }

    // Item `index` as a ListItem (empty when out of range).
    ListItem getListItemAt(int index) const;
    // Fires the list-change callbacks.
    void dispatchListChanges(MStatus* status = nullptr);

    // Same class, and pairwise equal names and objects (the same object or isEqual).
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    // Look-ups compare a hash of the name as the list compares it first, so a scan of a
    // long list touches one word per item.
    struct Item
    {
        Text name;
        VObject* object;
        std::u16string key; // the case-folded name while the list ignores case
        std::size_t hash;   // of the name, or of the key while the list ignores case
    };
    std::u16string keyOf(const Text& name) const;
    void rehash(Item& item) const;
    Item makeItem(const Text& name, VObject* object) const;
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }
    void listChanged();

    std::vector<Item> items_;
    CallbackList<GenList&, MStatus*> listChanges_;
    bool caseSensitive_ = true;
    const VClass* itemClass_ = nullptr;
    bool distinctItems_ = false;
};
