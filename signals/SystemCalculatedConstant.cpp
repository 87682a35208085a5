/*
 * Owns one calculated constant and carries it inside its own record. The constructor makes the
 * constant, and reading a record deletes the held one before taking over the one from the archive.
 * A pointer got from the holder earlier is therefore no longer valid after a successful getFrom().
 */
#include "signals/SystemCalculatedConstant.h"

#include "platform/winkit/VArchiver.h"
#include "signals/CalculatedConstant.h"

CV_REGISTER(SystemCalculatedConstant, KRMSysObject)

SystemCalculatedConstant::SystemCalculatedConstant(System* owner, short number, const Text* name, float value,
                                                   const Text* dimension)
    : KRMSysObject(owner, nullptr), constant(new CalculatedConstant(owner, number, name, value, dimension))
{
}

SystemCalculatedConstant::~SystemCalculatedConstant()
{
    setDeletingFlag();
    deleteConstant();
}

void SystemCalculatedConstant::deleteConstant()
{
    if (CalculatedConstant* held = constant) {
        // Cleared before the deletion, so that code running meanwhile finds no constant here
        // rather than a dying one.
        constant = nullptr;
        releaseCharge(held);
        held->deleteSelf();
    }
}

KRMSysObject* SystemCalculatedConstant::getHeldObject() const
{
    return constant;
}

void SystemCalculatedConstant::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putObject(constant);
    // Closes the record; getFrom() reads it back last through readCheckMark(), so the two must
    // keep the same order.
    archiver.putObject(&name_);
}

void SystemCalculatedConstant::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, SystemCalculatedConstant::classInfo());
        return;
    }
    deleteConstant();
    auto* read = archiver.getObjectAs<CalculatedConstant>();
    // If nothing was read or takeCharge() refuses, the holder stays empty.
    constant = read && takeCharge(read) ? read : nullptr;
    readCheckMark(archiver);
}

int SystemCalculatedConstant::isEqual(const VObject* other) const
{
    const SystemCalculatedConstant* o = cvCast<SystemCalculatedConstant>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && sameOrEqual(o->constant, constant);
}
