#pragma once
// HeldNameList: the entries a selector bar offers over a list of slot holders (a
// channel's mode slots, the System's control channel slots), named by the object each
// slot holds now: a channel renamed "Axial" is offered as "Axial", not under the slot's
// default name "Control Channel 1". Each entry's object is the slot holder, so a choice
// over this list selects the same holders as one over the slots' own list.
//
// The list follows the slots' list (its list changes), each held object's renames
// (its name-change callbacks) and the object that takes a slot's place (a type change,
// a reset after a load): every change renames the entry in place, so a choice over the
// list keeps its selection and the bars bound to it show the new name at once.

#include "platform/parameters/GenList.h"

#include <memory>
#include <vector>

class KRMSysObject;

class HeldNameList : public GenList
{
public:
    HeldNameList();
    ~HeldNameList() override;
    HeldNameList(const HeldNameList&) = delete;
    HeldNameList& operator=(const HeldNameList&) = delete;

    // Offers the slots of `slots` (none: nothing), each under its held object's name.
    void follow(GenList* slots);
    GenList* followedSlots() const;

private:
    struct Entry;
    int slotsChanged(GenList& slots, MStatus* status);
    int heldRenamed(KRMSysObject& held, MStatus* status);
    // Entry `index` watches the object its slot holds now, under its name.
    void watchHeld(std::size_t index);
    void rebuild();
    void letGo();

    std::unique_ptr<Entry> slots_;
    std::vector<std::unique_ptr<Entry>> entries_;
};
