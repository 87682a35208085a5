/*
 * Keeps a constant's value, dimension and unit in step between the operator's fields, the
 * controller and the archive. Edits arrive through the three callbacks bound to the value and the
 * two lists; a value changed by the controller arrives as a system event and is shown without
 * being sent back. Construction and getFrom both lead to connectCallbacks, which resolves the
 * stored names, fills the lists and then binds. Controller calls and the event go by number, so it
 * must be set first. Values are sent in RealController mode, names and dimensions from
 * ControllerDefSim upwards.
 */
#include "signals/CalculatedConstant.h"

#include "core/system/System.h"
#include "platform/controller/krm.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/Unit.h"
#include "platform/parameters/UnitAssignmentTableId.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/winkit/VArchiver.h"

#include <cstdlib>

CV_REGISTER(CalculatedConstant, KRMSysObject)

CalculatedConstant::CalculatedConstant()
{
    // Nothing is bound or registered here: number is still -1, and getFrom supplies the fields and
    // then connects.
    initDefaults();
    valueRange.setRange(-kValueLimit, kValueLimit, DimId(), 0.0f);
}

CalculatedConstant::CalculatedConstant(System* owner, short num, const Text* name, float val, const Text* dimension)
    : KRMSysObject(owner, name), number(num)
{
    construct(owner, name, val, dimension, true);
}

CalculatedConstant::CalculatedConstant(int, System* owner, short num, const Text* name, float val,
                                       const Text* dimension)
    : KRMSysObject(owner, name), number(num)
{
    construct(owner, name, val, dimension, false);
}

// Shared body of the two registering and non-registering constructors. The order matters:
// initDefaults clears dimensionName, so the argument is stored after it, and connectCallbacks then
// looks that name up to find dimId.
void CalculatedConstant::construct(System* owner, const Text* name, float val, const Text* dimension,
                                   bool registering)
{
    // Stored before the send, so that a constant the controller refuses still holds the requested
    // value; setValueCB alone would leave the old one.
    value = val;
    initDefaults();
    MStatus own;
    setValueCB(val, &own);
    setDefaultName(Text::format(Text::resource(3062), long(number)));
    if (!name)
        getNameParm().puts(getDefaultName());
    else
        nameChanged();
    valueRange.setRange(-kValueLimit, kValueLimit, DimId(), 0.0f);
    valueNumber.setup(value, valueRange);
    dimensionName = dimension ? *dimension : Text();
    connectCallbacks();
    if (registering && owner)
        owner->registerConstant(this);
    // The method is virtual, but during construction this class's own version runs, even when a
    // derived object is being built.
    dimensionChanged();
}

CalculatedConstant::~CalculatedConstant()
{
    // Set before the callbacks go, so that code reached during the teardown can see that the
    // object is being deleted.
    setDeletingFlag();
    disconnectCallbacks();
}

void CalculatedConstant::initDefaults()
{
    dimensionName.clear();
    unitSymbol.clear();
    dimId = DimId();
    unitId = UnitId();
    unitFollowsTable = 1;
}

// The select callback is off while the list is refilled, so a selection made by the filling cannot
// reach unitSelectedCB and count as the operator's pick. It is bound again only if callbacks were
// bound before; during connectCallbacks the flag is false and the binding is left to that method.
void CalculatedConstant::fillUnitList(const Text& symbol)
{
    unitList.clearSelectCB();
    unitList.setList(dimId.getUnitList(), symbol);
    if (callbacksBound_)
        unitList.setSelectCB(this, &CalculatedConstant::unitSelectedCB);
}

// Looks up the table's unit for dimensionName and fills the unit list with it selected. A
// dimension without a table unit is refused before the list is touched, so the previous list
// stays.
int CalculatedConstant::refreshUnits(MStatus* status)
{
    MStatus lookup;
    Text symbol = UnitAssignmentTableId::operatorTable().symbol(dimensionName, &lookup);
    if (symbol.isEmpty())
        return MStatus::refuse(1006, status);
    fillUnitList(symbol);
    unitFollowsTable = 1;
    if (status)
        status->clear();
    return 1;
}

// Disconnects first, so a repeated call does not bind twice. The locks are lifted for the whole
// set-up and put back as they were at the end.
void CalculatedConstant::connectCallbacks()
{
    const int vl = valueNumber.isLocked(), dl = dimensionList.isLocked(), ul = unitList.isLocked();
    valueNumber.lock(0);
    dimensionList.lock(0);
    unitList.lock(0);
    disconnectCallbacks();

    GenList* dims = Dimension::getDimensionList();
    if (!dimensionName.isEmpty() && dims && dims->getIndexOfName(dimensionName) >= 0)
        dimensionList.setList(dims, dimensionName);
    else
        dimensionList.setList(dims);
    // A new constant has no dimId yet and takes it from the list's selected entry, which also
    // supplies the name when none was given. A dimId read from an archive is kept.
    if (dimId.isNone()) {
        if (auto* d = cvCast<Dimension>(dimensionList.getSelectedObject())) {
            dimId = DimId(d);
            dimensionName = dimId.name();
        }
    }
    MStatus own;
    // Needs the dimension settled above: the table is searched by dimensionName and the list is
    // filled from dimId.
    refreshUnits(&own);
    // Without a stored symbol the unit is the one the table selected; with one, the stored symbol
    // is selected over it.
    if (unitSymbol.isEmpty()) {
        if (auto* u = cvCast<Unit>(unitList.getSelectedObject()))
            unitId = UnitId(u);
        unitSymbol = unitId.symbol();
    } else {
        MStatus notListed;
        unitList.setSelectedName(unitSymbol, &notListed);
        if (auto* u = cvCast<Unit>(unitList.getSelectedObject()))
            unitId = UnitId(u);
    }
    dimensionChanged();
    valueNumber.mapSetCB(this, &CalculatedConstant::setValueCB);
    dimensionList.setSelectCB(this, &CalculatedConstant::dimensionSelectedCB);
    unitList.setSelectCB(this, &CalculatedConstant::unitSelectedCB);
    callbacksBound_ = true;
    valueNumber.lock(vl);
    dimensionList.lock(dl);
    unitList.lock(ul);
    connectSystemEvent(eventId(), EventCB(this, &CalculatedConstant::valueChangedEventCB));
}

void CalculatedConstant::releaseLinks()
{
    if (linksReleased())
        return;
    disconnectCallbacks();
    KRMSysObject::releaseLinks();
}

// Also runs when nothing is bound, as in the first connectCallbacks. The event is found by number,
// so this must run while number is still the one it was connected with.
void CalculatedConstant::disconnectCallbacks()
{
    const int vl = valueNumber.isLocked(), dl = dimensionList.isLocked(), ul = unitList.isLocked();
    valueNumber.lock(0);
    dimensionList.lock(0);
    unitList.lock(0);
    valueNumber.unmapSetCB();
    dimensionList.clearSelectCB();
    unitList.clearSelectCB();
    valueNumber.lock(vl);
    dimensionList.lock(dl);
    unitList.lock(ul);
    callbacksBound_ = false;
    disconnectSystemEvent(eventId(), EventCB(this, &CalculatedConstant::valueChangedEventCB));
}

// In RealController mode the controller is asked first, and a refusal returns before value is
// assigned. In other modes the value is simply taken.
int CalculatedConstant::setValueCB(float val, MStatus* status)
{
    clearStatus();
    if (programRunMode == RealController) {
        AioSetConstant(number, val, statusWord());
        if (!isStatusOk())
            return MStatus::refuse(1090, status);
    }
    value = val;
    if (status)
        status->clear();
    return 1;
}

// Answers the controller's event for this constant, 226 plus number: constant 3 listens to event
// 229. A failed read leaves both the shown and the stored value as they were.
int CalculatedConstant::valueChangedEventCB(int)
{
    if (programRunMode != RealController)
        return 1;
    clearStatus();
    float v = 0.0f;
    AioGetConstant(number, &v, statusWord());
    if (!isStatusOk())
        return 0;
    // Shown without sending it back to the controller.
    valueNumber.setShownValue(v);
    // Taken back from the number, so that value and the display agree.
    value = valueNumber.getShownValue();
    return 1;
}

// Both refusals, an empty name and a dimension without a table unit, come before the first
// assignment, so a refused pick leaves the constant's dimension and unit alone.
int CalculatedConstant::dimensionSelectedCB(ListItem& item, MStatus* status)
{
    const Text name = item.getName();
    if (name.isEmpty())
        return MStatus::refuse(1026, status);
    MStatus lookup;
    Text symbol = UnitAssignmentTableId::operatorTable().symbol(name, &lookup);
    if (symbol.isEmpty())
        return MStatus::refuse(1006, status);
    dimensionName = name;
    if (auto* d = cvCast<Dimension>(item.getObject()))
        dimId = DimId(d);
    else
        dimId = Dimension::find(name);
    // Must follow the new dimId, from which the list of units is taken.
    fillUnitList(symbol);
    // The unit follows the table's unit of the new dimension.
    if (auto* u = cvCast<Unit>(unitList.getSelectedObject())) {
        unitId = UnitId(u);
        unitSymbol = unitId.symbol();
    }
    dimensionChanged();
    unitFollowsTable = 1;
    if (programRunMode >= ControllerDefSim)
        CdSetCalcConstDimW(number, dimensionName.gets(), statusWord());
    if (status)
        status->clear();
    return 1;
}

int CalculatedConstant::unitSelectedCB(ListItem& item, MStatus* status)
{
    unitSymbol = item.getName();
    UnitId unit;
    if (auto* u = cvCast<Unit>(item.getObject()))
        unit = UnitId(u);
    else
        unit = dimId.findUnit(unitSymbol);
    if (unit.isNone())
        return MStatus::refuse(1007, status);
    // The pick is this constant's: other values of the dimension keep their units.
    unitId = unit;
    // Records that the unit was picked by hand; choosing another dimension sets this back to 1.
    unitFollowsTable = 0;
    dimensionChanged();
    if (status)
        status->clear();
    return 1;
}

// A unit is passed on only if it belongs to the current dimension. With dimId at index 4, a unit
// of dimension 4 is used, while one left over from dimension 7 is replaced by an empty UnitId.
void CalculatedConstant::dimensionChanged()
{
    valueRange.setDimension(dimId);
    // The value is held in the dimension's storage unit and shown in the constant's.
    valueRange.setDisplayUnit(unitId.dimensionIndex() == dimId.index() ? unitId : UnitId());
}

int CalculatedConstant::isNameUsed(const Text& name, MStatus* status)
{
    // Without an owner there are no other constants to clash with, so the name counts as free.
    return owner_ ? owner_->isConstantNameUsed(number, name, status) : 0;
}

void CalculatedConstant::nameChanged()
{
    setTag(Text::format(Text::resource(3061), getName()));
    if (programRunMode >= ControllerDefSim)
        CdSetCalcConstNameW(number, getName().gets(), statusWord());
}

// Sends the whole constant again after an archive has been read. A failure is not returned to the
// caller: reading goes on and the constant is marked in error with 1090.
void CalculatedConstant::sendDefinition()
{
    MStatus own;
    setValueCB(value, &own);
    if (programRunMode >= ControllerDefSim) {
        CdSetCalcConstNameW(number, getName().gets(), statusWord());
        CdSetCalcConstDimW(number, dimensionName.gets(), statusWord());
    }
    if (programRunMode == RealController)
        AioSetConstant(number, value, statusWord());
    if (!isStatusOk())
        setInError(MStatus(1090));
}

// One layout serves both the port and the file, so the two reports cannot drift apart. The column
// width is a number held as resource text.
template <class Sink> void CalculatedConstant::printTo(Sink& sink)
{
    const int width = std::atoi(Text::resource(3147).toLatin1().c_str());
    sink.writeText(getName());
    sink.beginGroup();
    sink.writeText(width, 3148, Text::format(Text::resource(3062), long(number)));
    sink.writeConvText(width, 3144, valueNumber);
    sink.endGroup();
}

void CalculatedConstant::printToPort(KRMPort& port)
{
    printTo(port);
}

void CalculatedConstant::printToFile(KRMFile& file)
{
    printTo(file);
}

// The order of these calls is the record's format: getFrom reads the fields in the same sequence,
// so the two must change together, under a new version number.
void CalculatedConstant::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putLong(number);
    archiver.putObject(&dimensionName);
    archiver.putObject(&dimId);
    archiver.putLong(unitFollowsTable);
    archiver.putObject(&unitSymbol);
    archiver.putObject(&unitId);
    archiver.putDouble(value);
    archiver.putObject(&valueRange);
    archiver.putObject(&valueNumber);
    archiver.putObject(&name_);
}

void CalculatedConstant::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, CalculatedConstant::classInfo());
        return;
    }
    // Comes before number is overwritten: reading constant 5 into an object holding 2 must drop
    // event 228, not 231.
    disconnectCallbacks();
    number = static_cast<short>(archiver.getLong());
    archiver.getObject(&dimensionName);
    archiver.getObject(&dimId);
    unitFollowsTable = archiver.getLong();
    archiver.getObject(&unitSymbol);
    archiver.getObject(&unitId);
    // The value was a float widened to double when written, so narrowing it loses nothing.
    value = static_cast<float>(archiver.getDouble());
    archiver.getObject(&valueRange);
    int locked = valueNumber.isLocked();
    valueNumber.lock(0);
    archiver.getObject(&valueNumber);
    valueNumber.lock(locked);
    // The limits come from kValueLimit whatever the record holds; only the dimension and
    // resolution are kept from it.
    valueRange.setRange(-kValueLimit, kValueLimit, valueRange.getDimension(), valueRange.getResolution());
    valueNumber.setRange(&valueRange);
    sendDefinition();
    connectCallbacks();
    readCheckMark(archiver);
}

// A null or an object of another class compares as unequal. The values are compared exactly,
// without a tolerance.
int CalculatedConstant::isEqual(const VObject* other) const
{
    const CalculatedConstant* o = cvCast<CalculatedConstant>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && o->number == number && o->valueNumber.isEqual(&valueNumber) &&
           o->value == value && o->valueRange.isEqual(&valueRange) && o->dimensionList.isEqual(&dimensionList) &&
           o->dimensionName == dimensionName && o->unitFollowsTable == unitFollowsTable &&
           o->unitList.isEqual(&unitList);
}
