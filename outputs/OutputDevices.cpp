/*
 * Wraps the valid-object record in a version number of its own, which each output's archive passes
 * through on writing and reading.
 */
#include "outputs/OutputDevices.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(OutputDevices, KRMValidObject)

OutputDevices::~OutputDevices()
{
    setDeletingFlag();
}

int OutputDevices::isEqual(const VObject* other) const
{
    return cvCast<OutputDevices>(other) && KRMValidObject::isEqual(other);
}

void OutputDevices::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMValidObject::putTo(archiver);
}

void OutputDevices::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMValidObject::getFrom(archiver); });
    // Checked after the base record is read; 1 is the only version accepted.
    if (version != 1)
        reportInvalidVersion(archiver, OutputDevices::classInfo());
}
