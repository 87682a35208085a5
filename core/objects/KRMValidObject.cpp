/*
 * Gives the pane operations neutral answers for derived kinds to override, and carries the
 * concrete and defined flags through change, comparison and archiving. A new defined value goes
 * out as a setup change, and getFrom takes the flags in the order putTo wrote them.
 */
#include "core/objects/KRMValidObject.h"

CV_REGISTER(KRMValidObject, KRMSysObject)

KRMValidObject::~KRMValidObject()
{
    setDeletingFlag();
}

int KRMValidObject::getPaneLine(Text& line)
{
    line.clear();
    return 1;
}

int KRMValidObject::hasPaneAction()
{
    return 0;
}

int KRMValidObject::doPaneAction(Text& message)
{
    message.clear();
    return 0;
}

int KRMValidObject::getPaneActionLabel(Text& label)
{
    label.clear();
    return 1;
}

void KRMValidObject::setDefined(long defined)
{
    // The raw numbers are compared: going from 1 to 2 is dispatched, setting 1 again is not.
    if (defined == defined_)
        return;
    defined_ = defined;
    dispatchSetupChanges();
}

int KRMValidObject::isEqual(const VObject* other) const
{
    const KRMValidObject* o = cvCast<KRMValidObject>(other);
    if (!o)
        return 0;
    if (o == this)
        return 1;
    return KRMSysObject::isEqual(other) && o->concrete_ == concrete_ && o->defined_ == defined_;
}

void KRMValidObject::putTo(VArchiver& archiver)
{
    archiver.putLong(1);
    KRMSysObject::putTo(archiver);
    archiver.putLong(concrete_);
    archiver.putLong(defined_);
    // The name closes the record as its check mark, which readCheckMark compares on reading.
    archiver.putObject(&name_);
}

void KRMValidObject::getFrom(VArchiver& archiver)
{
    long version = readVersionAndBase(archiver, [&] { KRMSysObject::getFrom(archiver); });
    if (version != 1) {
        reportInvalidVersion(archiver, KRMValidObject::classInfo());
        return;
    }
    concrete_ = archiver.getLong();
    defined_ = archiver.getLong();
    readCheckMark(archiver);
}
