#pragma once
// SystemMeter: one meter slot of the System's "Meter Hardware List". Holds exactly one
// meter whose class follows the slot's type choice; a new type builds a new meter of
// that kind, tells the followers and only then deletes the old meter.

#include "core/objects/SlotTypeChoice.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SlotHolder.h"
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/OneOfList.h"

#include <memory>

class Meter;

class SystemMeter : public KRMSysObject, public SlotHolder
{
    CV_CLASS(SystemMeter)
public:
    using MeterReplacedCB = Callback1Ptr<int, Meter*>;

    SystemMeter();
    SystemMeter(System* owner, int type, short meterNumber);
    ~SystemMeter() override;

    KRMSysObject* getHeldObject() const override;
    Text getHeldTypeName() const override;
    Meter* getHeldMeter() const { return heldMeter; }
    OneOfList& getTypeList() { return typeList; }

    Meter* createMeter(int type, short meterNumber);
    void buildTypeList();
    void connectTypeCB();
    int typeChangedCB(ListItem& item, MStatus* status);
    static int typeNumberOf(const Text& name);

    Callback* conMeterReplacedCB(const Callback& cb);
    void disconMeterReplacedCB(const Callback& cb);
    void fireMeterReplaced(Meter* meter);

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

    CallbackList<Meter*> meterReplacedList;
    Meter* heldMeter = nullptr; // owned
    OneOfList typeList;
    SlotTypeChoice typeChoices_;
};
