/*
 * Keeps a signal's dimension, unit and full-scale range in agreement with the two lists they are
 * picked from. A dimension pick runs dimensionSelectedCB, which refills the unit list and takes
 * the table's unit; a unit pick runs unitSelectedCB. Accepted picks end in the virtual
 * dimensionChanged, where a subclass can adjust its range. Methods that change a list on the
 * signal's own behalf take its callback off meanwhile, and callbacksBound_ tells them whether to
 * put it back.
 */
#include "signals/Signal.h"

#include "core/system/System.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/Unit.h"
#include "platform/parameters/UnitAssignmentTableId.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <cmath>

CV_REGISTER(Signal, KRMValidObject)

namespace {
// The unit's symbol the operator's table gives the dimension; empty when none.
Text operatorSymbol(const Text& dimensionName, MStatus* status)
{
    return UnitAssignmentTableId::operatorTable().symbol(dimensionName, status);
}
} // namespace

Signal::Signal()
{
    index = -1;
    initDefaults();
}

Signal::Signal(System* owner, short idx, const Text* name, const Text* dimension) : KRMValidObject(owner, name)
{
    index = idx;
    init(dimension);
}

Signal::Signal(int, System* owner, short idx, const Text* name, const Text* dimension)
    : Signal(owner, idx, name, dimension)
{
}

Signal::~Signal()
{
    setDeletingFlag();
    disconnectChoiceCallbacks();
}

void Signal::initDefaults()
{
    channel = -1;
    dimensionName.clear();
    dimId = DimId();
    unitId = UnitId();
    sensorUnitId = UnitId();
    unitSymbol.clear();
    unitFollowsTable = 1;
}

// Runs inside the constructor, where the virtual dimensionChanged still means this class's
// version. A subclass that overrides it has to apply its own in its own constructor, as
// SgcSignal::init does.
void Signal::init(const Text* dimension)
{
    initDefaults();
    dimensionName = dimension ? *dimension : Text();
    buildDimensionLists();
    dimensionChanged();
}

void Signal::disconnectChoiceCallbacks()
{
    int dl = dimensionList.isLocked(), ul = unitList.isLocked();
    dimensionList.lock(0);
    unitList.lock(0);
    dimensionList.clearSelectCB();
    unitList.clearSelectCB();
    dimensionList.lock(dl);
    unitList.lock(ul);
}

// Moves only the list's selection; the fields are the caller's task. With the callback off, a
// dimension that selectDimension has already applied is not applied a second time.
int Signal::chooseDimension(const Text& name)
{
    int i = Dimension::indexOf(name);
    if (i < 0)
        return 0;
    // A choice made by the signal itself, not an operator's pick.
    int locked = dimensionList.isLocked();
    dimensionList.lock(0);
    dimensionList.clearSelectCB();
    dimensionList.setSelectedIndex(i);
    if (callbacksBound_)
        dimensionList.setSelectCB(this, &Signal::dimensionSelectedCB);
    dimensionList.lock(locked);
    return 1;
}

void Signal::buildDimensionLists()
{
    int dimLocked = dimensionList.isLocked(), unitLocked = unitList.isLocked();
    dimensionList.lock(0);
    unitList.lock(0);
    // The choice callbacks answer the operator's picks only; they are bound again below.
    dimensionList.clearSelectCB();
    unitList.clearSelectCB();
    // While this is false, fillUnitList leaves the unit callback off, so neither list answers
    // until both are complete and bound at the end.
    callbacksBound_ = false;

    GenList* dims = Dimension::getDimensionList();
    if (!dimensionName.isEmpty() && dims && dims->getIndexOfName(dimensionName) >= 0)
        dimensionList.setList(dims, dimensionName);
    else
        dimensionList.setList(dims);
    // On construction dimId is still none and comes from the list's selection, which is the named
    // dimension if the list has it.
    if (dimId.isNone()) {
        if (auto* d = cvCast<Dimension>(dimensionList.getSelectedObject())) {
            dimId = DimId(d);
            dimensionName = dimId.name();
        }
    }
    MStatus own;
    fillUnitList(&own);
    // A symbol read from an archive takes precedence over the operator's unit that fillUnitList
    // has just chosen. A symbol that is not listed is not reported to the caller. A new signal has
    // no symbol and keeps the table's unit.
    if (!unitSymbol.isEmpty()) {
        MStatus notListed;
        unitList.setSelectedName(unitSymbol, &notListed);
        if (auto* u = cvCast<Unit>(unitList.getSelectedObject()))
            unitId = UnitId(u);
    } else {
        if (auto* u = cvCast<Unit>(unitList.getSelectedObject()))
            unitId = UnitId(u);
        unitSymbol = unitId.symbol();
    }
    showInChosenUnit();
    dimensionList.setSelectCB(this, &Signal::dimensionSelectedCB);
    unitList.setSelectCB(this, &Signal::unitSelectedCB);
    callbacksBound_ = true;
    dimensionList.lock(dimLocked);
    unitList.lock(unitLocked);
}

int Signal::fillUnitList(MStatus* status)
{
    MStatus lookup;
    Text symbol = operatorSymbol(dimensionName, &lookup);
    if (symbol.isEmpty()) {
        MStatus s(1006);
        MStatus::handleIt(s, status);
        return 0;
    }
    // Filling the list is not an operator's pick: the unit callback is off meanwhile.
    int locked = unitList.isLocked();
    unitList.lock(0);
    unitList.clearSelectCB();
    unitList.setList(dimId.getUnitList(), symbol);
    if (callbacksBound_)
        unitList.setSelectCB(this, &Signal::unitSelectedCB);
    unitList.lock(locked);
    unitFollowsTable = 1;
    if (status)
        status->clear();
    return 1;
}

// Both refusals come before the first assignment, so a refused pick leaves dimension and units
// untouched. selectDimension also calls this with an item it built itself, so the code works from
// the item and not from the list's selection.
int Signal::dimensionSelectedCB(ListItem& item, MStatus* status)
{
    const Text name = item.getName();
    if (name.isEmpty())
        return MStatus::refuse(1026, status);
    MStatus lookup;
    Text symbol = operatorSymbol(name, &lookup);
    if (symbol.isEmpty())
        return MStatus::refuse(1006, status);
    dimensionName = name;
    if (auto* d = cvCast<Dimension>(item.getObject()))
        dimId = DimId(d);
    else
        dimId = Dimension::find(name);
    // A source that fed the signal gives values in the old dimension.
    unassignSource(status);
    sensorUnitId = UnitId();
    int locked = unitList.isLocked();
    unitList.lock(0);
    unitList.clearSelectCB();
    unitList.setList(dimId.getUnitList(), symbol);
    if (callbacksBound_)
        unitList.setSelectCB(this, &Signal::unitSelectedCB);
    unitList.lock(locked);
    // The unit follows the table's unit of the new dimension.
    takeChosenUnit();
    unitFollowsTable = 1;
    if (status)
        status->clear();
    return 1;
}

void Signal::takeChosenUnit()
{
    if (auto* u = cvCast<Unit>(unitList.getSelectedObject())) {
        unitId = UnitId(u);
        unitSymbol = unitId.symbol();
    }
    dimensionChanged();
}

// An unknown name returns 0 before anything changes. Otherwise the fields are set first, and
// chooseDimension then moves the list's selection to match.
int Signal::selectDimension(const Text& name)
{
    const int i = Dimension::indexOf(name);
    if (i < 0)
        return 0;
    ListItem item(Dimension::getDimensionAt(i)->name(), Dimension::getDimensionAt(i));
    MStatus own;
    if (!dimensionSelectedCB(item, &own)) {
        // No unit in the operator's table: the dimension is taken all the same.
        dimensionName = item.getName();
        dimId = DimId(i);
    }
    return chooseDimension(name);
}

int Signal::unitSelectedCB(ListItem& item, MStatus* status)
{
    unitSymbol = item.getName();
    UnitId unit;
    if (auto* u = cvCast<Unit>(item.getObject()))
        unit = UnitId(u);
    else
        unit = dimId.findUnit(unitSymbol);
    if (unit.isNone())
        return MStatus::refuse(1007, status);
    // The pick is this signal's: other signals of the dimension keep their units.
    unitId = unit;
    unitFollowsTable = 0;
    dimensionChanged();
    if (status)
        status->clear();
    return 1;
}

int Signal::unassignSource(MStatus*)
{
    return 1;
}

int Signal::dimensionChanged()
{
    showInChosenUnit();
    return 1;
}

void Signal::lendUnitTo(Range& range)
{
    range.setDimension(dimId);
    // The full scale itself is passed, not its present unit, which is how the lent range can
    // follow a later pick.
    range.setUnitSource(&fullScaleRange);
}

double Signal::readingResolution() const
{
    constexpr double kPartsOfFullScale = 1e5;
    // A full scale of -10 to 10 spans 20 and gives 0.0002; if the range's own resolution is 0.01,
    // the result is 0.01. An empty, reversed or infinite span gives 0.
    const double span = static_cast<double>(fullScaleRange.getMaximum()) - fullScaleRange.getMinimum();
    if (!std::isfinite(span) || !(span > 0.0))
        return 0.0;
    return std::max<double>(span / kPartsOfFullScale, fullScaleRange.getResolution());
}

void Signal::showInChosenUnit()
{
    fullScaleRange.setDimension(dimId);
    // Every value of the signal shows in its chosen unit: the ranges of its values
    // take their unit from the full scale. A unit of another dimension (a stale
    // pick) gives the choice back to the operator's unit set.
    fullScaleRange.setDisplayUnit(unitId.dimensionIndex() == dimId.index() ? unitId : UnitId());
}

// Null without a System. A signal equal to its own result is the undefined one, the test
// SgcSignal::followFeedback uses.
KRMSysObject* Signal::getNoneObject()
{
    return owner_ ? owner_->undefinedSignal : nullptr;
}

void Signal::printToPort(KRMPort& port)
{
    KRMValidObject::printToPort(port);
}

void Signal::printToFile(KRMFile& file)
{
    KRMValidObject::printToFile(file);
}

// getFrom reads the fields back in exactly this order. channel is not stored; SgcSignal asks for
// it again in reconnect.
void Signal::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMValidObject::putTo(archiver);
    archiver.putLong(index);
    archiver.putObject(&dimId);
    archiver.putObject(&dimensionName);
    archiver.putLong(unitFollowsTable);
    archiver.putObject(&unitSymbol);
    archiver.putObject(&unitId);
    archiver.putObject(&sensorUnitId);
    archiver.putObject(&fullScaleRange);
}

void Signal::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    if (version == 1) {
        index = static_cast<short>(archiver.getLong());
        archiver.getObject(&dimId);
        archiver.getObject(&dimensionName);
        unitFollowsTable = archiver.getLong();
        archiver.getObject(&unitSymbol);
        archiver.getObject(&unitId);
        archiver.getObject(&sensorUnitId);
        archiver.getObject(&fullScaleRange);
    } else {
        reportInvalidVersion(archiver, Signal::classInfo());
    }
    // Runs after an unknown version too, so the lists are filled and their callbacks bound in
    // either case. The stored names must be in place first, because the choices are built around
    // them.
    buildDimensionLists();
    // The file keeps the chosen unit, not the ranges' display units: the signal's
    // values show in that unit again, as they did when it was saved.
    showInChosenUnit();
}

int Signal::isEqual(const VObject* other) const
{
    const Signal* o = cvCast<Signal>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    // dimId and unitId are not compared directly; the names and the lists stand for them. Two
    // signals alike in all else still differ if their controller channels do.
    return KRMValidObject::isEqual(other) && o->index == index && o->channel == channel &&
           o->dimensionList.isEqual(&dimensionList) && o->dimensionName == dimensionName &&
           o->unitSymbol == unitSymbol && o->unitFollowsTable == unitFollowsTable &&
           o->unitList.isEqual(&unitList) && o->fullScaleRange.isEqual(&fullScaleRange);
}
