#pragma once
// SystemAction: the holder of one action number in the System's action list. Owns
// exactly one action whose class follows the slot's type choice, and on a change of
// type replaces it by a new action of the chosen kind (keeping its number and name)
// and tells its followers (the action editor) which action now stands in the slot.
// Slots 1-4 hold the fixed kinds Disabled, Indicate, Hydraulics Off and Interlock;
// every other slot offers the kinds that carry settings of their own.

#include "core/objects/SlotTypeChoice.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/OneOfList.h"

#include <memory>

class Action;

class SystemAction : public KRMSysObject, public SlotHolder
{
    CV_CLASS(SystemAction)
public:
    using ActionReplacedCB = Callback1Ptr<int, Action*>;

    SystemAction();
    SystemAction(System* owner, int type, short number, const Text* name);
    ~SystemAction() override;

    KRMSysObject* getHeldObject() const override;
    Text getHeldTypeName() const override;
    Action* getHeldAction() const { return heldAction; }
    OneOfList& getTypeList() { return typeList; }

    // A new action of the type (the kind number), owned by the caller.
    Action* createAction(int type, short number, const Text* name);
    void buildTypeList(int type);
    void connectTypeCB();
    // The select callback of the type choice: replaces the held action.
    int typeChangedCB(ListItem& item, MStatus* status);
    static int typeNumberOf(const Text& name);

    Callback* conActionReplacedCB(const Callback& cb);
    void disconActionReplacedCB(const Callback& cb);
    int fireActionReplaced(Action* action);

    // After a configuration was loaded: an action in error falls back to the first type.
    int getErrorStatus(MStatus* out) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    int replaceHeld(const Text& typeName, MStatus* status) override;
    void announceReplaced(KRMSysObject* now) override;

private:
    void deleteHeld();
    void freeTypeChoices();

    CallbackList<Action*> actionReplacedList;
    Action* heldAction = nullptr; // owned
    OneOfList typeList;
    SlotTypeChoice typeChoices_;
};
