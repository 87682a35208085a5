/*
 * Reacts to setup changes with its own objectChanged in place of the base list's: a deleted or
 * undefined object loses its item, and a defined one is added when its mode type is PIDF.
 * Following, renaming and removal are still the base list's.
 */
#include "core/objects/PIDFValidGenList.h"

#include "core/objects/ControlModeKind.h"
#include "core/objects/PolledControlChannel.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(PIDFValidGenList, ValidGenList)

PIDFValidGenList::~PIDFValidGenList()
{
    setDeletingFlag();
}

int PIDFValidGenList::objectChanged(KRMValidObject* obj, MStatus* status)
{
    if (!cvCast<KRMValidObject>(obj))
        return 0;
    if (obj->isDeleting()) {
        unwatchObject(obj);
        removeObject(obj);
    } else if (!obj->isDefined()) {
        // Only the item goes; the object stays followed, so a later change that finds it defined
        // can add it again.
        removeObject(obj);
    } else {
        auto* mode = obj->isA("ControlMode") ? dynamic_cast<ControlModeKind*>(obj) : nullptr;
        if (!mode)
            return 0;
        // The index check keeps repeated setup changes of one mode from adding it twice.
        if (mode->getModeType() == ControlModeKind::ModePIDF && getIndexOfItem(obj) < 0)
            addItem(obj->getName(), obj);
    }
    if (status)
        status->clear();
    return 1;
}

int PIDFValidGenList::isEqual(const VObject* other) const
{
    const PIDFValidGenList* o = cvCast<PIDFValidGenList>(other);
    return o && (o == this || ValidGenList::isEqual(other));
}

void PIDFValidGenList::putTo(VArchiver& archiver)
{
    ValidGenList::putTo(archiver);
    archiver.putLong(1);
}

void PIDFValidGenList::getFrom(VArchiver& archiver)
{
    ValidGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, PIDFValidGenList::classInfo());
}
