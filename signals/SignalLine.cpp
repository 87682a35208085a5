/*
 * Stores and compares an object that adds no data to its base class: the record is the version
 * number 1 followed by the base's data, and any other version is reported.
 */
#include "signals/SignalLine.h"

#include "platform/winkit/VArchiver.h"

CV_REGISTER(SignalLine, KRMSysObject)

SignalLine::~SignalLine()
{
    setDeletingFlag();
}

void SignalLine::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
}

void SignalLine::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version != 1)
        reportInvalidVersion(archiver, SignalLine::classInfo());
}

int SignalLine::isEqual(const VObject* other) const
{
    return cvCast<SignalLine>(other) && KRMSysObject::isEqual(other);
}
