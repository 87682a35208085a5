#pragma once
// UnitAssignmentTable: a named unit set: for each dimension, the unit in which
// the operator sees its values ("SI" shows Force in kN, "English" in kip). The
// shipped tables are built once, from the unit table, and never change.

#include "platform/parameters/Text.h"
#include "platform/winkit/VObject.h"

#include <utility>
#include <vector>

class UnitAssignmentTable : public VObject
{
    CV_CLASS(UnitAssignmentTable)
public:
    UnitAssignmentTable() = default;
    UnitAssignmentTable(Text name, std::vector<std::pair<Text, Text>> assignments);

    const Text& name() const { return name_; }
    int getCount() const { return static_cast<int>(assignments_.size()); }
    // The unit symbol assigned to the dimension of that name (compared without
    // regard to case); empty when the table assigns none.
    Text symbolFor(const Text& dimensionName) const;

    // The shipped tables; the first is the default table.
    static int getTableCount();
    static const UnitAssignmentTable* getTableAt(int i);
    // Position of the table of that name (compared without regard to case), or -1.
    static int indexOf(const Text& name);

private:
    Text name_;
    std::vector<std::pair<Text, Text>> assignments_; // (dimension name, unit symbol)
};
