// The dimensions, units and unit-assignment tables the system ships with.
// Add a unit by adding a row; add a dimension by adding a unit array and a
// dimension row, and give it a unit in every assignment table.

#include "platform/parameters/UnitTable.h"

namespace unit_table {
namespace {

// Exact conversion constants (international inch and pound).
constexpr double kInch = 0.0254;               // m
constexpr double kPoundForce = 4.4482216152605; // N
// Agrees with kPoundForce / (kInch * kInch); the three constants must stay consistent.
constexpr double kPsi = 6894.757293168361;      // Pa: lbf / in^2

// A unit smaller than the base carries its scale in the denominator: 250 mV is 250 * 1 / 1000 =
// 0.25 V. The whole number 1000 is exact in a double, while 0.001 is not.
constexpr UnitRow kVolts[] = {
    {u"V", 1.0, 1.0, 0.0},
    {u"mV", 1.0, 1000.0, 0.0},
};
constexpr UnitRow kSegmentCount[] = {
    {u"segments", 1.0, 1.0, 0.0},
};
constexpr UnitRow kTime[] = {
    {u"s", 1.0, 1.0, 0.0},
    {u"ms", 1.0, 1000.0, 0.0},
    {u"min", 60.0, 1.0, 0.0},
    {u"h", 3600.0, 1.0, 0.0},
};
constexpr UnitRow kFrequency[] = {
    {u"Hz", 1.0, 1.0, 0.0},
    {u"kHz", 1000.0, 1.0, 0.0},
};
// The same symbol also stands under Strain with another factor, so a symbol identifies a unit only
// within its dimension.
constexpr UnitRow kPercent[] = {
    {u"%", 1.0, 1.0, 0.0},
};
constexpr UnitRow kUnitless[] = {
    {u"none", 1.0, 1.0, 0.0},
};
constexpr UnitRow kForce[] = {
    {u"N", 1.0, 1.0, 0.0},
    {u"kN", 1000.0, 1.0, 0.0},
    {u"lbf", kPoundForce, 1.0, 0.0},
    {u"kip", kPoundForce * 1000.0, 1.0, 0.0},
};
constexpr UnitRow kLength[] = {
    {u"m", 1.0, 1.0, 0.0},
    {u"mm", 1.0, 1000.0, 0.0},
    {u"in", kInch, 1.0, 0.0},
};
constexpr UnitRow kPressure[] = {
    {u"Pa", 1.0, 1.0, 0.0},
    {u"kPa", 1000.0, 1.0, 0.0},
    {u"MPa", 1.0e6, 1.0, 0.0},
    {u"bar", 1.0e5, 1.0, 0.0},
    {u"psi", kPsi, 1.0, 0.0},
    {u"ksi", kPsi * 1000.0, 1.0, 0.0},
};
// The first two rows are both identities, since a ratio of lengths has no scale; only the symbol
// shown differs. A strain of 0.002 reads as 0.2 % or 2000 microstrain.
constexpr UnitRow kStrain[] = {
    {u"mm/mm", 1.0, 1.0, 0.0},
    {u"in/in", 1.0, 1.0, 0.0},
    {u"%", 1.0, 100.0, 0.0},
    {u"microstrain", 1.0, 1.0e6, 0.0},
};
// The zero is given in the unit itself and is subtracted before scaling: 212 degF is (212 - 32) *
// 5 / 9 = 100 degC.
constexpr UnitRow kTemperature[] = {
    {u"degC", 1.0, 1.0, 0.0},
    {u"degF", 5.0, 9.0, 32.0},
    {u"K", 1.0, 1.0, 273.15},
};

// The first unit of each array must be the identity row (1, 1, 0), because the other rows' factors
// are relative to it.
constexpr DimensionRow kDimensions[] = {
    {u"Volts", kVolts},
    {u"SegmentCount", kSegmentCount},
    {u"Time", kTime},
    {u"Frequency", kFrequency},
    {u"Percent", kPercent},
    {u"Unitless", kUnitless},
    {u"Force", kForce},
    {u"Length", kLength},
    {u"Pressure", kPressure},
    {u"Strain", kStrain},
    {u"Temperature", kTemperature},
};

// Rows refer to dimensions and units by text, which the compiler does not check: each name must
// match a row of kDimensions, and each symbol a unit of that same dimension.
constexpr AssignmentRow kSI[] = {
    {u"Volts", u"V"},          {u"SegmentCount", u"segments"}, {u"Time", u"s"},
    {u"Frequency", u"Hz"},     {u"Percent", u"%"},             {u"Unitless", u"none"},
    {u"Force", u"kN"},         {u"Length", u"mm"},             {u"Pressure", u"MPa"},
    {u"Strain", u"mm/mm"},     {u"Temperature", u"degC"},
};
constexpr AssignmentRow kEnglish[] = {
    {u"Volts", u"V"},          {u"SegmentCount", u"segments"}, {u"Time", u"s"},
    {u"Frequency", u"Hz"},     {u"Percent", u"%"},             {u"Unitless", u"none"},
    {u"Force", u"kip"},        {u"Length", u"in"},             {u"Pressure", u"psi"},
    {u"Strain", u"in/in"},     {u"Temperature", u"degF"},
};

// "SI" must stay first: index 0 is the default table, the operator's table at start and the
// fallback after an unknown name.
constexpr AssignmentTableRow kTables[] = {
    {u"SI", kSI},
    {u"English", kEnglish},
};

} // namespace

// The span views a static array, so callers may keep it for the whole run.
std::span<const DimensionRow> dimensions() { return kDimensions; }
std::span<const AssignmentTableRow> assignmentTables() { return kTables; }

} // namespace unit_table
