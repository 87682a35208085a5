#pragma once
// SystemOutputSignal: one output slot of the controller. Holds exactly one output
// whose class follows the type chosen for the slot, offers the types the slot allows
// ("Analog Bus" on outputs 1 and 2 only; "Programmable" not while test applications
// run, unless the output is programmable, whose type is then locked), and on a change
// of type replaces the held output by a new one of the chosen class, with the same
// number and name, and tells its followers.

#include "core/objects/SlotTypeChoice.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/OneOfList.h"

#include <memory>

class OutputSignal;

class SystemOutputSignal : public KRMSysObject, public SlotHolder
{
    CV_CLASS(SystemOutputSignal)
public:
    using OutputReplacedCB = Callback1Ptr<int, OutputSignal*>;

    SystemOutputSignal();
    SystemOutputSignal(System* owner, int kind, short outputNumber, const Text* name);
    ~SystemOutputSignal() override;

    KRMSysObject* getHeldObject() const override;
    Text getHeldTypeName() const override;
    OutputSignal* getOutput() const { return output; }
    OneOfList& getTypeList() { return typeList; }

    // The output of that kind (0 None, 1 Readout, 2 Programmable, 3 Analog Bus).
    OutputSignal* createOutput(int kind, short outputNumber, const Text* name);
    void buildTypeList(short outputNumber);
    void connectTypeCB();
    // The select callback of the type list: replaces the held output.
    int typeChangedCB(ListItem& item, MStatus* status);
    static int typeNumberOf(const Text& name);

    Callback* conOutputReplacedCB(const Callback& cb);
    void disconOutputReplacedCB(const Callback& cb);
    int fireOutputReplaced(OutputSignal* newOutput);

    // After loading: an output that could not reconnect becomes kind None.
    int getErrorStatus(MStatus* out) override;
    int testRunningChanged(long running) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

protected:
    int replaceHeld(const Text& typeName, MStatus* status) override;
    void announceReplaced(KRMSysObject* now) override;

private:
    void deleteHeld();
    void freeTypeChoices();

    CallbackList<OutputSignal*> replacedList;
    OutputSignal* output = nullptr; // owned
    OneOfList typeList;
    SlotTypeChoice typeChoices_;
};
