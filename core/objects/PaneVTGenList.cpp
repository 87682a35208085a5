/*
 * Reaches the panes through the PolledPane interface: the timer switch and the tick both walk the
 * items under the list lock and pass over an item that does not implement it.
 */
#include "core/objects/PaneVTGenList.h"

#include "core/objects/PolledPane.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(PaneVTGenList, ValidTimerGenList)


PaneVTGenList::~PaneVTGenList()
{
    setDeletingFlag();
}

void PaneVTGenList::setTimerEnabled(long on)
{
    ValidTimerGenList::setTimerEnabled(on);
    setListLocked(1);
    // Runs for either value of the argument, after the base class has switched, so old rows do not
    // stay on a pane once polling stops.
    for (int i = 0; i < getCount(); ++i)
        if (auto* pane = dynamic_cast<PolledPane*>(getItemAt(i)))
            pane->clearAllRows();
    setListLocked(0);
}

void PaneVTGenList::timerTick()
{
    // The lock spans the whole walk, and the loop has no early exit that would leave it set.
    setListLocked(1);
    for (int i = 0; i < getCount(); ++i)
        if (auto* pane = dynamic_cast<PolledPane*>(getItemAt(i)))
            pane->refresh();
    setListLocked(0);
}

int PaneVTGenList::isEqual(const VObject* other) const
{
    const PaneVTGenList* o = cvCast<PaneVTGenList>(other);
    return o && (o == this || ValidTimerGenList::isEqual(other));
}

void PaneVTGenList::putTo(VArchiver& archiver)
{
    ValidTimerGenList::putTo(archiver);
    archiver.putLong(1);
}

void PaneVTGenList::getFrom(VArchiver& archiver)
{
    ValidTimerGenList::getFrom(archiver);
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, PaneVTGenList::classInfo(), "PaneList");
}
