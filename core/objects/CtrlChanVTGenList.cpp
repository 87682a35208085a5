/*
 * Reads the listed control channels' modes on a timer tick and passes each mode to its channel, or
 * reports a lost link when the controller call fails. Both constructors replace the base's period
 * with the channel period.
 */
#include "core/objects/CtrlChanVTGenList.h"

#include "core/objects/PolledControlChannel.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(CtrlChanVTGenList, ValidTimerGenList)

CtrlChanVTGenList::CtrlChanVTGenList()
{
    period_ = kChannelPeriod;
}

CtrlChanVTGenList::CtrlChanVTGenList(System* owner) : ValidTimerGenList(owner)
{
    period_ = kChannelPeriod;
}

CtrlChanVTGenList::~CtrlChanVTGenList()
{
    setDeletingFlag();
}

void CtrlChanVTGenList::timerTick()
{
    setListLocked(1);
    for (int i = 0; i < getCount(); ++i) {
        auto* channel = dynamic_cast<PolledControlChannel*>(getItemAt(i));
        if (!channel)
            continue;
        // Set afresh for each channel, so one failure does not carry over to the next. Without the
        // real controller no call is made: status stays 0 and the channel is given mode -1.
        int16_t mode = -1;
        int16_t status = 0;
        if (KRMObject::programRunMode == KRMObject::RealController)
            SgcGetMode(channel->getSegmentGeneratorHandle(), &mode, &status);
        if (status == 0)
            channel->setCurrentMode(mode);
        else
            reportLostLink(status);
    }
    setListLocked(0);
}

int CtrlChanVTGenList::isEqual(const VObject* other) const
{
    const CtrlChanVTGenList* o = cvCast<CtrlChanVTGenList>(other);
    return o && (o == this || ValidTimerGenList::isEqual(other));
}

void CtrlChanVTGenList::putTo(VArchiver& archiver)
{
    ValidTimerGenList::putTo(archiver);
    archiver.putLong(1);
}

void CtrlChanVTGenList::getFrom(VArchiver& archiver)
{
    ValidTimerGenList::getFrom(archiver);
    // The version follows the base's fields, as putTo writes it.
    if (archiver.getLong() != 1)
        KRMObject::reportInvalidVersion(archiver, CtrlChanVTGenList::classInfo());
}
