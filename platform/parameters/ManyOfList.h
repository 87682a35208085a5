#pragma once
// ManyOfList: a multiple choice over a GenList (not owned). The chosen items form an
// ordered selection (in the order they were chosen), itself a GenList (`getSelectedList`).
//
// Callbacks: a select callback and a deselect callback (one each; ListItem&, MStatus*),
// asked before an item joins or leaves the selection (0 refuses); selection-change
// callbacks (ManyOfList&, MStatus*) after every change of the selection; setup-change
// callbacks on changes of the selection, the list and the lock. Items that leave the
// list leave the selection too.

#include "platform/parameters/GenList.h"

class ManyOfList : public Parameter
{
    CV_CLASS(ManyOfList)
public:
    using SelectCB = Callback2Ptr<int, ListItem&, MStatus*>;
    using SelectionChangeCB = Callback2Ptr<int, ManyOfList&, MStatus*>;

    ManyOfList();
    explicit ManyOfList(const Text& name);
    ~ManyOfList() override;

    // Takes the list; the selection keeps the chosen objects the new list offers.
    int setList(GenList* list, MStatus* status = nullptr);
    GenList* getList() const { return list_; }
    void releaseList() { setList(nullptr); }

    const GenList& getSelectedList() const { return selection_; }
    int getSelectedCount() const { return selection_.getCount(); }
    VObject* getSelectedAt(int position) const { return selection_.getItemAt(position); }
    int isSelected(const VObject* object) const { return selection_.getIndexOfItem(object) >= 0 ? 1 : 0; }
    int isIndexSelected(int index) const;

    // Adds item `index` of the list (or `object`) to the end of the selection.
    int selectIndex(int index, MStatus* status = nullptr);
    int selectObject(VObject* object, MStatus* status = nullptr);
    // Removes `object` (or item `index` of the list) from the selection.
    int deselectObject(VObject* object, MStatus* status = nullptr);
    int deselectIndex(int index, MStatus* status = nullptr);
    // Moves a chosen item within the selection.
    int moveSelected(int from, int to, MStatus* status = nullptr);
    // Empties the selection without asking the callbacks.
    void clearSelection(MStatus* status = nullptr);

    SelectCB* setSelectCB(const Callback& callback);
    void clearSelectCB() { selectCB_.unmap(); }
    SelectCB* setDeselectCB(const Callback& callback);
    void clearDeselectCB() { deselectCB_.unmap(); }
    template <class Obj, class MemPtr> SelectCB* setSelectCB(Obj* object, MemPtr member)
    {
        return setSelectCB(SelectCB(object, member));
    }
    template <class Obj, class MemPtr> SelectCB* setDeselectCB(Obj* object, MemPtr member)
    {
        return setDeselectCB(SelectCB(object, member));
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

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    int listChangedCB(GenList& list, MStatus* status);
    int listSetupCB(Parameter& list, MStatus* status);
    void follow(GenList* list);
    // Drops chosen objects the list no longer offers; true when any went.
    bool prune();
    void selectionChanged(MStatus* status);

    GenList* list_ = nullptr;
    GenList selection_;
    CallbackSlot<int, ListItem&, MStatus*> selectCB_;
    CallbackSlot<int, ListItem&, MStatus*> deselectCB_;
    CallbackList<ManyOfList&, MStatus*> selectionChanges_;
    std::vector<Text> pendingNames_; // chosen names read from an archive, until setList
};
