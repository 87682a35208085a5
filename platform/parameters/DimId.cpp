/*
 * Answers each query on a dimension handle by looking up the stored position in the dimension list
 * afresh and forwarding to the Dimension found there. When the lookup gives null, the query
 * returns an empty text, null, zero or a none UnitId instead. A handle keeps only the index, so it
 * holds no pointer that could dangle once the list is freed and rebuilt.
 */
#include "platform/parameters/DimId.h"

#include "platform/parameters/Dimension.h"
#include "platform/parameters/UnitAssignmentTableId.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(DimId, VObject)

DimId::DimId(int index) : index_(index) {}

// Null becomes -1, which getDimensionAt refuses, so the handle reads as none.
DimId::DimId(const Dimension* dimension) : index_(dimension ? dimension->index() : -1) {}

Dimension* DimId::dimension() const { return Dimension::getDimensionAt(index_); }

Text DimId::name() const
{
    const Dimension* d = dimension();
    return d ? d->name() : Text();
}

GenList* DimId::getUnitList() const
{
    const Dimension* d = dimension();
    return d ? d->getUnitList() : nullptr;
}

int DimId::getUnitCount() const
{
    const Dimension* d = dimension();
    return d ? d->getUnitCount() : 0;
}

UnitId DimId::getUnitAt(int i) const
{
    const Dimension* d = dimension();
    return UnitId(d ? d->getUnitAt(i) : nullptr);
}

UnitId DimId::findUnit(const Text& symbol) const
{
    const Dimension* d = dimension();
    return UnitId(d ? d->findUnit(symbol) : nullptr);
}

UnitId DimId::baseUnit() const
{
    const Dimension* d = dimension();
    return UnitId(d ? d->baseUnit() : nullptr);
}

UnitId DimId::defUnit() const
{
    const Dimension* d = dimension();
    return UnitId(d ? d->defUnit() : nullptr);
}

UnitId DimId::storageUnit() const
{
    const Dimension* d = dimension();
    return d ? UnitId(d->storageUnit()) : UnitId();
}

int DimId::setDefUnit(const UnitId& unit)
{
    Dimension* d = dimension();
    // A unit position has meaning only within its own dimension: unit 2 of one dimension must not
    // select unit 2 of another, so the dimension indexes have to agree first.
    if (!d || unit.isNone() || unit.dimensionIndex() != d->index())
        return 0;
    return d->setDefUnit(unit.unitIndex());
}

// An unknown or ambiguous symbol comes back from findUnit as none, which the other overload turns
// into 0.
int DimId::setDefUnit(const Text& symbol) { return setDefUnit(findUnit(symbol)); }

UnitId DimId::unit() const { return unit(UnitAssignmentTableId::operatorTable()); }

UnitId DimId::unit(const UnitAssignmentTableId& table) const
{
    if (isNone())
        return UnitId();
    return findUnit(table.symbol(name(), nullptr));
}

int DimId::isEqual(const VObject* other) const
{
    const DimId* d = cvCast<DimId>(other);
    // The comparison goes through index(), so a handle with an out-of-range position equals a none
    // handle: both give -1.
    return d && *d == *this;
}

void DimId::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    archiver.putString(name().str());
}

void DimId::getFrom(VArchiver& archiver)
{
    if (archiver.getLong() != 1) {
        // A refused record leaves index_ as it was.
        archiver.refuseVersion(classInfo());
        return;
    }
    const Text stored(archiver.getString());
    index_ = stored.isEmpty() ? -1 : Dimension::indexOf(stored);
}
