#pragma once
// The shipped table of physical dimensions, their units and the operator's
// unit-assignment tables. Plain constant data: the Dimension list and the
// UnitAssignmentTable list are built from it on first use.
//
// A unit converts to its dimension's base unit as
//     base = (value - zero) * numerator / denominator
// and back as
//     value = base * denominator / numerator + zero.
// Keeping numerator and denominator apart lets ratios such as 5/9 (degrees
// Fahrenheit to Celsius) convert exactly both ways where the values allow it;
// the base unit (1, 1, 0) is an exact identity.

#include <span>

namespace unit_table {

struct UnitRow
{
    const char16_t* symbol;
    double numerator;
    double denominator;
    double zero;
};

struct DimensionRow
{
    const char16_t* name;
    std::span<const UnitRow> units; // the first is the base unit
};

struct AssignmentRow
{
    const char16_t* dimension;
    const char16_t* symbol;
};

struct AssignmentTableRow
{
    const char16_t* name;
    std::span<const AssignmentRow> assignments;
};

// Every dimension, in the order the dimension choice lists show them.
std::span<const DimensionRow> dimensions();

// Every shipped unit-assignment table; the first is the default table.
std::span<const AssignmentTableRow> assignmentTables();

} // namespace unit_table
