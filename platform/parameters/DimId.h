#pragma once
// DimId: the handle by which signals, constants and ranges hold a dimension.
// It names the dimension's position in the process's dimension list, so it
// stays meaningful across a rebuild of the list; "none" (the default) holds no
// dimension, and every query on it gives an empty or none answer.

#include "platform/parameters/Text.h"
#include "platform/parameters/UnitId.h"
#include "platform/winkit/VObject.h"

class Dimension;
class GenList;
class UnitAssignmentTableId;

class DimId : public VObject
{
    CV_CLASS(DimId)
public:
    DimId() = default;
    explicit DimId(int index);
    explicit DimId(const Dimension* dimension);

    bool isNone() const { return dimension() == nullptr; }
    // Position in the dimension list (the entry to choose in a dimension
    // choice), or -1 for none.
    int index() const { return isNone() ? -1 : index_; }
    Dimension* dimension() const;

    // The dimension's name; empty for none.
    Text name() const;

    // The dimension's units as a choice list ((symbol, Unit) items, owned by
    // the dimension); null for none.
    GenList* getUnitList() const;
    int getUnitCount() const;
    UnitId getUnitAt(int i) const;
    // The unit of that symbol in this dimension (Dimension::indexOfUnit), or none.
    UnitId findUnit(const Text& symbol) const;
    UnitId baseUnit() const;
    // The unit in which every value of this dimension is stored (Dimension::storageUnit).
    UnitId storageUnit() const;

    UnitId defUnit() const;
    // Makes the unit this dimension's default unit; 1 done, 0 when the unit is
    // none or belongs to another dimension (nothing changes).
    int setDefUnit(const UnitId& unit);
    int setDefUnit(const Text& symbol);

    // The unit that a unit-assignment table gives for this dimension; without
    // a table, the operator's table. None when the table has no unit for it.
    UnitId unit() const;
    UnitId unit(const UnitAssignmentTableId& table) const;

    int isEqual(const VObject* other) const override;
    friend bool operator==(const DimId& a, const DimId& b) { return a.index() == b.index(); }

    // Record: version 1, the dimension's name (empty for none). Stored by name so
    // that a file stays readable when dimensions are added; a name the program
    // no longer knows reads as none.
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    int index_ = -1;
};
