#pragma once
// UnitId: the handle by which the system holds a unit: its dimension's position
// in the dimension list and its own position among that dimension's units.
// "none" (the default) holds no unit. Conversions go through the dimension's
// base unit.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

class DimId;
class Unit;

class UnitId : public VObject
{
    CV_CLASS(UnitId)
public:
    UnitId() = default;
    UnitId(int dimensionIndex, int unitIndex);
    explicit UnitId(const Unit* unit);

    bool isNone() const { return unit() == nullptr; }
    Unit* unit() const;
    int dimensionIndex() const { return isNone() ? -1 : dimension_; }
    int unitIndex() const { return isNone() ? -1 : unit_; }
    DimId dimension() const;

    // The unit's symbol ("kN", "degF"); empty for none.
    Text symbol() const;

    // The value in the dimension's base unit, and back; none leaves the value as it is.
    double toBase(double value) const;
    double fromBase(double base) const;

    // `value` in this unit expressed in unit `to`: 1 with `out` set; 0 with
    // `out` untouched when either unit is none or they measure different
    // dimensions.
    int convert(double value, const UnitId& to, double& out) const;

    int isEqual(const VObject* other) const override;
    friend bool operator==(const UnitId& a, const UnitId& b)
    {
        return a.dimensionIndex() == b.dimensionIndex() && a.unitIndex() == b.unitIndex();
    }

    // Record: version 1, the dimension's name, the unit's symbol (both empty for
    // none). A unit the program no longer knows reads as none.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    int dimension_ = -1;
    int unit_ = -1;
};
