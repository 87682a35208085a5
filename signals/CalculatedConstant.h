#pragma once
// CalculatedConstant: one of the controller's calculation constants, which the
// equations of calculated inputs use by number: a name, a number, a value with a
// dimension and a display unit. The controller may change the value; the constant
// then reads it back.

#include "core/objects/KRMSysObject.h"
#include "core/system/SlotObject.h"
#include "platform/parameters/DimId.h"
#include "platform/parameters/ListItem.h"
#include "platform/parameters/Number.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/UnitId.h"

class CalculatedConstant : public KRMSysObject, public SlotObject
{
    CV_CLASS(CalculatedConstant)
public:
    static constexpr float kValueLimit = 1.0e20f;

    CalculatedConstant();
    // Registers with the System's constant lists.
    CalculatedConstant(System* owner, short number, const Text* name, float value, const Text* dimension);
    // Does not register.
    CalculatedConstant(int, System* owner, short number, const Text* name, float value, const Text* dimension);
    ~CalculatedConstant() override;
    void releaseLinks() override;

    // Gives the value range the constant's dimension.
    virtual void dimensionChanged();

    int isNameUsed(const Text& name, MStatus* status) override;
    void nameChanged() override;
    void printToPort(KRMPort& port) override;
    void printToFile(KRMFile& file) override;
    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

    short getSlotNumber() const override { return number; }
    Text getDimensionName() const override { return dimensionName; }

    int setValueCB(float value, MStatus* status);
    int dimensionSelectedCB(ListItem& item, MStatus* status);
    int unitSelectedCB(ListItem& item, MStatus* status);
    int valueChangedEventCB(int eventId);

    short number = -1;
    OneOfList dimensionList;
    Text dimensionName;
    DimId dimId;
    long unitFollowsTable = 1;
    OneOfList unitList;
    Text unitSymbol;
    UnitId unitId;
    Number valueNumber;
    float value = 0.0f;
    Range valueRange;

private:
    void construct(System* owner, const Text* name, float value, const Text* dimension, bool registering);
    void initDefaults();
    void connectCallbacks();
    void disconnectCallbacks();
    int refreshUnits(MStatus* status);
    void sendDefinition();
    void fillUnitList(const Text& symbol);
    // The controller event of this constant's value.
    int eventId() const { return 226 + number; }
    template <class Sink> void printTo(Sink& sink);

    bool callbacksBound_ = false;
};
