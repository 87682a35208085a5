#pragma once
// UnitAssignmentTableId: the handle of a unit-assignment table, and the choice
// of the operator's table: the unit set selected at start-up for the logged-in
// operator, in which every new signal and constant shows its values.

#include "platform/parameters/Text.h"
#include "platform/parameters/UnitId.h"
#include "platform/winkit/VObject.h"

class MStatus;
class UnitAssignmentTable;

class UnitAssignmentTableId : public VObject
{
    CV_CLASS(UnitAssignmentTableId)
public:
    UnitAssignmentTableId() = default; // none
    explicit UnitAssignmentTableId(int index);

    // The table of that name (compared without regard to case); none when
    // there is no such table.
    static UnitAssignmentTableId find(const Text& name);
    // The table used when no other is chosen.
    static UnitAssignmentTableId defaultTable();

    // The operator's table; the default table until one is chosen.
    static UnitAssignmentTableId operatorTable();
    // Chooses the operator's table by name. 1 done, status cleared. A name of
    // no table gives 0 with the reason in the status and leaves the default
    // table in force, so that units keep resolving whatever the caller decides.
    static int setOperatorTable(const Text& name, MStatus* status);

    bool isNone() const { return table() == nullptr; }
    const UnitAssignmentTable* table() const;
    Text name() const;

    // The unit symbol this table assigns to the dimension of that name. Empty,
    // with the reason in the status, when the table assigns it none.
    Text symbol(const Text& dimensionName, MStatus* status) const;
    // The unit itself; none when the table assigns none or the symbol is not
    // a unit of that dimension.
    UnitId unit(const Text& dimensionName) const;

    int isEqual(const VObject* other) const override;
    friend bool operator==(const UnitAssignmentTableId& a, const UnitAssignmentTableId& b)
    {
        return a.table() == b.table();
    }

private:
    int index_ = -1;
};
