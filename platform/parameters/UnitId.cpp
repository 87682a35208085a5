/*
 * Turns a pair of list positions into a unit at each call, and converts, compares and archives
 * through that lookup. Positions that match no unit behave as none: the symbol is empty and toBase
 * and fromBase return their argument. Records hold names instead of positions, and reading looks
 * them up again.
 */
#include "platform/parameters/UnitId.h"

#include "platform/parameters/DimId.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/Unit.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(UnitId, VObject)

UnitId::UnitId(int dimensionIndex, int unitIndex) : dimension_(dimensionIndex), unit_(unitIndex) {}

UnitId::UnitId(const Unit* unit)
    : dimension_(unit ? unit->dimensionIndex() : -1), unit_(unit ? unit->index() : -1)
{
}

Unit* UnitId::unit() const
{
    const Dimension* d = Dimension::getDimensionAt(dimension_);
    return d ? d->getUnitAt(unit_) : nullptr;
}

DimId UnitId::dimension() const { return DimId(dimensionIndex()); }

Text UnitId::symbol() const
{
    const Unit* u = unit();
    return u ? u->symbol() : Text();
}

double UnitId::toBase(double value) const
{
    const Unit* u = unit();
    return u ? u->toBase(value) : value;
}

double UnitId::fromBase(double base) const
{
    const Unit* u = unit();
    return u ? u->fromBase(base) : base;
}

int UnitId::convert(double value, const UnitId& to, double& out) const
{
    // Goes through the base unit: 50 degF to K is (50 - 32) * 5 / 9 = 10 degC, then 10 + 273.15 =
    // 283.15.
    const Unit* from = unit();
    const Unit* target = to.unit();
    if (!from || !target || from->dimensionIndex() != target->dimensionIndex())
        return 0;
    // The same unit converts exactly, whatever its factors.
    out = from == target ? value : target->fromBase(from->toBase(value));
    return 1;
}

int UnitId::isEqual(const VObject* other) const
{
    const UnitId* u = cvCast<UnitId>(other);
    return u && *u == *this;
}

void UnitId::putTo(VArchiver& archiver)
{
    // Names keep a record's meaning when rows are added or reordered, which would shift positions.
    archiver.putLong(1);
    archiver.putString(dimension().name().str());
    archiver.putString(symbol().str());
}

void UnitId::getFrom(VArchiver& archiver)
{
    if (archiver.getLong() != 1) {
        archiver.refuseVersion(classInfo());
        return;
    }
    // Both strings are read before either is judged, in the order putTo wrote them.
    const Text dimensionName(archiver.getString());
    const Text unitSymbol(archiver.getString());
    *this = dimensionName.isEmpty() ? UnitId() : Dimension::find(dimensionName).findUnit(unitSymbol);
}
