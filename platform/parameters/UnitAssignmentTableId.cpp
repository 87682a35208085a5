/*
 * Resolves a unit set held as a plain index and keeps the operator's choice as one process-wide
 * atomic index. A handle looks its table up anew at each call, so an index out of range acts as
 * none. A unit is found in two steps: the table gives the symbol for a dimension name, then the
 * dimension is asked for the unit of that symbol. A handle already taken from operatorTable keeps
 * its index when the choice changes later.
 */
#include "platform/parameters/UnitAssignmentTableId.h"

#include "platform/parameters/DimId.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/UnitAssignmentTable.h"

#include <atomic>

CV_REGISTER(UnitAssignmentTableId, VObject)

namespace {

std::atomic<int> operatorTableIndex{0};

// Puts a refusal's reason into the caller's status.
void refuse(MStatus* status, const Text& reason)
{
    if (!status)
        return;
    *status = 1;
    *status << reason;
}

// Clears the caller's status.
void succeed(MStatus* status)
{
    if (status)
        status->clear();
}

} // namespace

UnitAssignmentTableId::UnitAssignmentTableId(int index) : index_(index) {}

UnitAssignmentTableId UnitAssignmentTableId::find(const Text& name)
{
    return UnitAssignmentTableId(UnitAssignmentTable::indexOf(name));
}

UnitAssignmentTableId UnitAssignmentTableId::defaultTable() { return UnitAssignmentTableId(0); }

UnitAssignmentTableId UnitAssignmentTableId::operatorTable()
{
    return UnitAssignmentTableId(operatorTableIndex.load());
}

int UnitAssignmentTableId::setOperatorTable(const Text& name, MStatus* status)
{
    const int index = UnitAssignmentTable::indexOf(name);
    if (index < 0) {
        // The earlier choice is dropped, not kept: after "English", an unknown name puts index 0,
        // "SI", in force.
        operatorTableIndex.store(0);
        refuse(status, Text::format(u"There is no unit set named \"%s\".", name));
        return 0;
    }
    operatorTableIndex.store(index);
    succeed(status);
    return 1;
}

const UnitAssignmentTable* UnitAssignmentTableId::table() const { return UnitAssignmentTable::getTableAt(index_); }

Text UnitAssignmentTableId::name() const
{
    const UnitAssignmentTable* t = table();
    return t ? t->name() : Text();
}

Text UnitAssignmentTableId::symbol(const Text& dimensionName, MStatus* status) const
{
    const UnitAssignmentTable* t = table();
    if (!t) {
        refuse(status, Text(u"No unit set is chosen."));
        return Text();
    }
    Text s = t->symbolFor(dimensionName);
    if (s.isEmpty()) {
        refuse(status, Text(u"The unit set \"") + t->name() + Text(u"\" has no unit for the dimension \"") +
                           dimensionName + Text(u"\"."));
        return s;
    }
    succeed(status);
    return s;
}

UnitId UnitAssignmentTableId::unit(const Text& dimensionName) const
{
    // The null status means a missing assignment is not reported here; it reaches findUnit as an
    // empty symbol.
    return Dimension::find(dimensionName).findUnit(symbol(dimensionName, nullptr));
}

int UnitAssignmentTableId::isEqual(const VObject* other) const
{
    const UnitAssignmentTableId* t = cvCast<UnitAssignmentTableId>(other);
    // Equality compares the tables found, so handles with different out-of-range indices are
    // equal: both are none.
    return t && *t == *this;
}
