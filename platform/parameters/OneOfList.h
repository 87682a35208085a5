#pragma once
// OneOfList: a single choice over a GenList (not owned; the caller keeps owning a list it
// built). The choice follows its list: after a change of the list it keeps the selected
// object (else the selected name, else the first item), fires the selection-change
// callbacks when the selection moved, and fires its setup-change callbacks. When the
// list is deleted the choice drops it.
//
// Callbacks:
//   select callback (one; ListItem&, MStatus*): asked before a pick is taken; 0 refuses
//     and the selection stays. Members taking `ListItem*` or `const ListItem&` fit too.
//   get callback (one; ListItem&, MStatus*): may rewrite the item that reading the
//     selection gives (`getSelectedItem`, `getSelectedName`, `getSelectedObject`).
//   selection-change callbacks (any number; OneOfList&, MStatus*): after every accepted
//     pick, also when the index did not change, and after the list moved the selection.
//   setup-change callbacks (Parameter): on a change of the selection, of the list, of the
//     lock state.
//
// `setList` takes the list, picks an item (the first, or by index or name) through the
// select callback, and fires the selection-change and setup-change callbacks. A refused
// pick leaves the previous selection when its object is in the new list, else none.
// The selected index is negative when nothing is selected.

#include "platform/parameters/GenList.h"

class OneOfList : public Parameter
{
    CV_CLASS(OneOfList)
public:
    using SelectCB = Callback2Ptr<int, ListItem&, MStatus*>;
    using GetCB = Callback2Ptr<int, ListItem&, MStatus*>;
    using SelectionChangeCB = Callback2Ptr<int, OneOfList&, MStatus*>;

    OneOfList();
    explicit OneOfList(const Text& name);
    ~OneOfList() override;

    int setList(GenList* list, MStatus* status = nullptr);
    int setList(GenList* list, int index, MStatus* status = nullptr);
    int setList(GenList* list, const Text& name, MStatus* status = nullptr);
    GenList* getList() const { return list_; }
    // Drops the list; nothing is selected.
    void releaseList();
    int getCount() const { return list_ ? list_->getCount() : 0; }
    const Text& getItemNameAt(int index) const;
    VObject* getItemAt(int index) const { return list_ ? list_->getItemAt(index) : nullptr; }

    int getSelectedIndex() const { return selected_; }
    int getSelectedItem(ListItem& out, MStatus* status = nullptr) const;
    VObject* getSelectedObject() const;
    Text getSelectedName() const;

    // Picks through the select callback; 1 taken, 0 refused (or no such item).
    int setSelectedIndex(int index, MStatus* status = nullptr);
    int setSelectedObject(VObject* object, MStatus* status = nullptr);
    int setSelectedName(const Text& name, MStatus* status = nullptr);

    // The select callback; mapping is refused (none) while the choice is locked.
    SelectCB* setSelectCB(const Callback& callback);
    void clearSelectCB();
    template <class Obj, class MemPtr> SelectCB* setSelectCB(Obj* object, MemPtr member)
    {
        return setSelectCB(SelectCB(object, member));
    }
    // The same under the names the other parameters use.
    SelectCB* mapSetCB(const Callback& callback) { return setSelectCB(callback); }
    template <class Obj, class MemPtr> SelectCB* mapSetCB(Obj* object, MemPtr member)
    {
        return setSelectCB(SelectCB(object, member));
    }
    void unmapSetCB() { clearSelectCB(); }

    GetCB* setGetCB(const Callback& callback);
    void clearGetCB();
    template <class Obj, class MemPtr> GetCB* setGetCB(Obj* object, MemPtr member)
    {
        return setGetCB(GetCB(object, member));
    }

    SelectionChangeCB* conSelectionChangeCB(const Callback& callback);
    void disconSelectionChangeCB(const Callback& callback);
    template <class Obj, class MemPtr> SelectionChangeCB* conSelectionChangeCB(Obj* object, MemPtr member)
    {
        return conSelectionChangeCB(SelectionChangeCB(object, member));
    }
    template <class Obj, class MemPtr> void disconSelectionChangeCB(Obj* object, MemPtr member)
    {
        disconSelectionChangeCB(SelectionChangeCB(object, member));
    }
    void dispatchSelectionChanges(MStatus* status = nullptr);

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    // Takes `list` and picks `index` (-1: nothing).
    int takeList(GenList* list, int index, MStatus* status);

private:
    int listChangedCB(GenList& list, MStatus* status);
    int listSetupCB(Parameter& list, MStatus* status);
    void follow(GenList* list);
    // Asks the select callback about item `index`; 1 when taken.
    int pick(int index, MStatus* status);

    GenList* list_ = nullptr;
    int selected_ = -1;
    VObject* selectedObject_ = nullptr;
    Text selectedName_;
    CallbackSlot<int, ListItem&, MStatus*> selectCB_;
    mutable CallbackSlot<int, ListItem&, MStatus*> getCB_;
    CallbackList<OneOfList&, MStatus*> selectionChanges_;
};
