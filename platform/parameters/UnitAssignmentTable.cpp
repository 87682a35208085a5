/*
 * Copies the constant unit-set rows into objects on first use and serves them by position or by
 * name. The static lookups share one list, so an index from indexOf stays good for getTableAt for
 * the rest of the run. Names are matched by a linear scan in table order.
 */
#include "platform/parameters/UnitAssignmentTable.h"

#include "platform/parameters/UnitTable.h"

CV_REGISTER(UnitAssignmentTable, VObject)

namespace {

const std::vector<UnitAssignmentTable>& tables()
{
    // The lambda runs once, on the first call, and the list is const afterwards, so the pointers
    // getTableAt hands out stay valid.
    static const std::vector<UnitAssignmentTable> list = [] {
        std::vector<UnitAssignmentTable> out;
        for (const unit_table::AssignmentTableRow& t : unit_table::assignmentTables()) {
            std::vector<std::pair<Text, Text>> rows;
            for (const unit_table::AssignmentRow& r : t.assignments)
                rows.emplace_back(Text(r.dimension), Text(r.symbol));
            out.emplace_back(Text(t.name), std::move(rows));
        }
        return out;
    }();
    return list;
}

} // namespace

UnitAssignmentTable::UnitAssignmentTable(Text name, std::vector<std::pair<Text, Text>> assignments)
    : name_(std::move(name)), assignments_(std::move(assignments))
{
}

Text UnitAssignmentTable::symbolFor(const Text& dimensionName) const
{
    for (const auto& [dimension, symbol] : assignments_)
        if (dimension.equalsNoCase(dimensionName))
            return symbol;
    return Text();
}

int UnitAssignmentTable::getTableCount() { return static_cast<int>(tables().size()); }

const UnitAssignmentTable* UnitAssignmentTable::getTableAt(int i)
{
    return i >= 0 && i < getTableCount() ? &tables()[static_cast<size_t>(i)] : nullptr;
}

int UnitAssignmentTable::indexOf(const Text& name)
{
    for (int i = 0; i < getTableCount(); ++i)
        if (tables()[static_cast<size_t>(i)].name().equalsNoCase(name))
            return i;
    return -1;
}
