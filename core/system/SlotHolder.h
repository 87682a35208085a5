#pragma once
// SlotHolder: what the System asks of a slot holder of its hardware lists (inputs,
// calculation constants, outputs, control channels, meters, actions) and of a
// channel's mode slots: the model object it holds. A holder holds exactly one object
// from its construction on.
//
// The one rule of every holder whose type choice picks the class of its object:
//   - picking the type the object has already keeps the object and its settings
//     (`pickType`, the select callback the holders give their type choice);
//   - a pick of another type builds the new object (`replaceHeld`), and `handOver`
//     puts it in the slot: first the System's holders of pointers to slot objects
//     follow it (`System::followSlotObject`: its fixed actions, each channel's
//     interlock action), then the holder's own followers (`announceReplaced`), and
//     only then the old object goes; what else pointed at the old object (detectors,
//     meters, panes, scope channels) sees it going through its setup change and lets
//     go of it.

class KRMSysObject;
class ListItem;
class MStatus;
class OneOfList;
class Text;

class SlotHolder
{
public:
    virtual ~SlotHolder() = default;
    virtual KRMSysObject* getHeldObject() const = 0;
    // The held object's type as the holder's type choice names it; empty for a holder
    // whose object has no choice of type.
    virtual Text getHeldTypeName() const;

protected:
    // The select callback of the type choice: the present type keeps the held object,
    // another goes to `replaceHeld`. 1 when the pick is taken.
    int pickType(ListItem& item, MStatus* status);
    // Builds an object of the named type, stores it as the held object and calls
    // `handOver`; 0 with the reason in status when the held object must stay.
    virtual int replaceHeld(const Text& typeName, MStatus* status);
    // `now` stands in the slot in place of `old` (either may be none): the followers
    // take it, then `old` is deleted.
    void handOver(KRMSysObject* old, KRMSysObject* now);
    // The holder's own followers (its replaced callbacks) take the new object.
    virtual void announceReplaced(KRMSysObject* now);
    // After a load: the held object gives way, for the reason `why` (a phrase such as
    // RepairNotice::refusal gives), to one of the type at `index` of `choice` (a fresh
    // one when that is its type already). The operator is told which object was reset
    // and why, and which objects used it. 1 when it was replaced.
    int resetAfterLoad(OneOfList& choice, int index, const Text& why);
    // A reset after a load is under way: the held object gives way whatever the
    // controller answers to its way out.
    bool resettingAfterLoad() const { return resettingAfterLoad_; }

private:
    bool resettingAfterLoad_ = false;
};
