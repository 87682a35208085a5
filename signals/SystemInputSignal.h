#pragma once
// SystemInputSignal: one input slot of the controller. Holds exactly one input signal
// whose class follows the type chosen for the slot, offers the types the slot allows
// (by its number, the run mode and the card in it), and on a change of type replaces
// the held signal by a new one of the chosen class and tells its followers.

#include "core/objects/SlotTypeChoice.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/OneOfList.h"

#include <memory>

class InputSignal;

class SystemInputSignal : public KRMSysObject, public SlotHolder
{
    CV_CLASS(SystemInputSignal)
public:
    // Input types: the position of the name among strings 3000..3005.
    enum : int { TypeNone = 0, TypeAC = 1, TypeDC = 2, TypeExternal = 3, TypeCalculation = 4, TypeTime = 5 };
    using SignalReplacedCB = Callback1Ptr<int, InputSignal*>;

    SystemInputSignal();
    SystemInputSignal(System* owner, int type, short slot, const Text* name, const Text* dimension,
                      const Text* label);
    ~SystemInputSignal() override;

    KRMSysObject* getHeldObject() const override;
    Text getHeldTypeName() const override;
    InputSignal* getHeldSignal() const { return heldSignal; }
    OneOfList& getTypeList() { return typeList; }

    InputSignal* createSignal(int type, short slot, const Text* name, const Text* dimension, const Text* label);
    void buildTypeList(short slot);
    void connectTypeCB();
    // The select callback of the type list: replaces the held signal; 0 refuses the pick.
    int typeChangedCB(ListItem& item, MStatus* status);
    static int typeNumberOf(const Text& name);

    Callback* conSignalReplacedCB(const Callback& cb);
    void disconSignalReplacedCB(const Callback& cb);
    int fireSignalReplaced(InputSignal* signal);
    void freeTypeChoices();

    // After a configuration was loaded and brought up to the present hardware.
    int getErrorStatus(MStatus* out) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    int replaceHeld(const Text& typeName, MStatus* status) override;
    void announceReplaced(KRMSysObject* now) override;

private:
    void deleteHeld();
    // Adds or removes a type name of the offered list in place.
    void offerType(int type, bool offered);

    CallbackList<InputSignal*> signalReplacedList;
    InputSignal* heldSignal = nullptr; // owned
    OneOfList typeList;
    SlotTypeChoice typeChoices_;
};
