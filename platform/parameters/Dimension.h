#pragma once
// Dimension: a physical dimension (Force, Length, Time, ...) with its units and
// its default unit. The process keeps one list of dimensions, built on first use
// from the shipped unit table, in a fixed order; the dimension choices of the
// signals and constants show it. It lives until freeDimensionList (shutdown);
// a later use builds it afresh.

#include "platform/parameters/DimId.h"
#include "platform/parameters/Text.h"
#include "platform/parameters/Unit.h"
#include "platform/winkit/VObject.h"

#include <memory>
#include <string>
#include <vector>

class GenList;

class Dimension : public VObject
{
    CV_CLASS(Dimension)
public:
    Dimension() = default;
    // A dimension at position `index` of the list, with its units; the first
    // unit is the base unit and the first default unit.
    Dimension(int index, Text name, std::vector<std::unique_ptr<Unit>> units);
    ~Dimension() override;
    Dimension(const Dimension&) = delete;
    Dimension& operator=(const Dimension&) = delete;

    const Text& name() const { return name_; }
    int index() const { return index_; }

    int getUnitCount() const { return static_cast<int>(units_.size()); }
    Unit* getUnitAt(int i) const;
    // The unit of that symbol: an exact match, else the only unit whose symbol
    // matches without regard to case (symbols typed or read from sensor files);
    // -1 / null when there is none or the case-blind match is ambiguous.
    int indexOfUnit(const Text& symbol) const;
    Unit* findUnit(const Text& symbol) const { return getUnitAt(indexOfUnit(symbol)); }
    Unit* baseUnit() const { return getUnitAt(0); }
    // The unit in which the model, the controller, the files and the simulated
    // stand carry every value of this dimension: the unit the first shipped
    // unit-assignment table (SI) gives it, else the base unit. It never changes:
    // what the operator sees is converted from it and typed values into it.
    Unit* storageUnit() const { return getUnitAt(storageUnit_); }

    // The units as a choice list: (symbol, Unit) in the table's order. Owned by
    // the dimension; the unit choices of the signals and constants show it.
    GenList* getUnitList() const { return unitList_.get(); }

    Unit* defUnit() const { return getUnitAt(defUnit_); }
    // Makes unit i the default unit; 0 (nothing changed) when there is no unit i.
    int setDefUnit(int i);

    // The process-wide list, in its fixed order.
    static const std::vector<Dimension*>& dimensions();
    static int getDimensionCount() { return static_cast<int>(dimensions().size()); }
    // Each dimension with its units' symbols, a line each ("Length\tm\tmm..."): what the
    // sensor database checks a sensor's unit against.
    static std::u16string unitTable();
    static Dimension* getDimensionAt(int i);
    // Position of the dimension of that name (compared without regard to case), or -1.
    static int indexOf(const Text& name);
    // The dimension of that name; none when there is no such dimension.
    static DimId find(const Text& name);
    // The list as a choice list: (name, Dimension) in the list's order; owned
    // by the process, freed with the dimensions.
    static GenList* getDimensionList();
    // Deletes the list (at shutdown). Handles (DimId, UnitId) stay valid: they
    // name positions, and a later use builds the list again.
    static void freeDimensionList();

    int isEqual(const VObject* other) const override;

private:
    int index_ = -1;
    Text name_;
    std::vector<std::unique_ptr<Unit>> units_;
    std::unique_ptr<GenList> unitList_; // refers to units_: declared after it, so destroyed before it
    int defUnit_ = 0;
    int storageUnit_ = 0;
};
