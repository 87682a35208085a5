/*
 * Walks the list on a timer tick and updates each PolledMeter in it, passing over items of other
 * types, with the list locked for the whole walk.
 */
#include "core/objects/MeterVTGenList.h"

#include "core/objects/PolledMeter.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(MeterVTGenList, ValidTimerGenList)

MeterVTGenList::~MeterVTGenList()
{
    setDeletingFlag();
}

void MeterVTGenList::timerTick()
{
    setListLocked(1);
    // The count is read again on each pass, so the index stays in range if an update shortens the
    // list.
    for (int i = 0; i < getCount(); ++i)
        if (auto* meter = dynamic_cast<PolledMeter*>(getItemAt(i)))
            meter->update();
    setListLocked(0);
}

int MeterVTGenList::isEqual(const VObject* other) const
{
    const MeterVTGenList* o = cvCast<MeterVTGenList>(other);
    return o && (o == this || ValidTimerGenList::isEqual(other));
}

void MeterVTGenList::putTo(VArchiver& archiver)
{
    ValidTimerGenList::putTo(archiver);
    archiver.putLong(1);
}

void MeterVTGenList::getFrom(VArchiver& archiver)
{
    ValidTimerGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, MeterVTGenList::classInfo());
}
