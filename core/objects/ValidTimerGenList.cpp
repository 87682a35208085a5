/*
 * Ties a one-shot timer to the item count and the enabled flag. The overrides that add or remove
 * items let the base list act first, then call updateTimer(), which judges by the new count. When
 * the timer fires, onTimer() runs timerTick() and goes through updateTimer() again for the next
 * round.
 */
#include "core/objects/ValidTimerGenList.h"

#include "core/system/System.h"
#include "platform/winkit/VArchiver.h"

CV_REGISTER(ValidTimerGenList, ValidGenList)

ValidTimerGenList::ValidTimerGenList()
{
    timer_.setClient([this] { onTimer(); });
}

ValidTimerGenList::ValidTimerGenList(System* owner) : owner_(owner)
{
    timer_.setClient([this] { onTimer(); });
}

ValidTimerGenList::~ValidTimerGenList()
{
    setDeletingFlag();
    // At 0 this keeps a later updateTimer() from starting the timer again. The client is cleared
    // too, since it captures this object's address.
    enabled_ = 0;
    timer_.stop();
    running_ = 0;
    timer_.setClient(VTimer::Client());
}

void ValidTimerGenList::setTimerPeriod(long milliseconds)
{
    period_ = milliseconds;
}

void ValidTimerGenList::setTimerEnabled(long on)
{
    enabled_ = on ? 1 : 0;
    if (!enabled_ && running_) {
        timer_.stop();
        running_ = 0;
    } else {
        updateTimer();
    }
}

void ValidTimerGenList::timerTick() {}

void ValidTimerGenList::updateTimer()
{
    if (!running_) {
        if (enabled_ && getCount() > 0 && !isDeleting()) {
            timer_.start(static_cast<int>(period_));
            // Asked of the timer itself: if the start failed, running_ stays 0 and the next
            // updateTimer() tries again.
            running_ = timer_.isRunning() ? 1 : 0;
        }
    } else if (!enabled_ || getCount() < 1) {
        timer_.stop();
        running_ = 0;
    }
}

int ValidTimerGenList::onTimer()
{
    if (enabled_)
        timerTick();
    // updateTimer() starts the timer only when running_ is 0. With a period of 1000 ms, a tick
    // that takes 200 ms makes ticks begin about 1200 ms apart.
    running_ = 0;
    updateTimer();
    return 1;
}

void ValidTimerGenList::reportLostLink(int16_t status)
{
    if (owner_)
        owner_->reportLinkStatus(status);
}

int ValidTimerGenList::addItem(const Text& name, VObject* object)
{
    int result = MutexGenList::addItem(name, object);
    updateTimer();
    return result;
}

VObject* ValidTimerGenList::removeItemNamed(const Text& name)
{
    VObject* result = MutexGenList::removeItemNamed(name);
    updateTimer();
    return result;
}

VObject* ValidTimerGenList::removeItemAt(int index)
{
    VObject* result = MutexGenList::removeItemAt(index);
    updateTimer();
    return result;
}

VObject* ValidTimerGenList::removeItem(VObject* object)
{
    VObject* result = MutexGenList::removeItem(object);
    updateTimer();
    return result;
}

int ValidTimerGenList::isEqual(const VObject* other) const
{
    const ValidTimerGenList* o = cvCast<ValidTimerGenList>(other);
    // Period, owner and timer state do not count in the comparison.
    return o && (o == this || ValidGenList::isEqual(other));
}

void ValidTimerGenList::putTo(VArchiver& archiver)
{
    ValidGenList::putTo(archiver);
    archiver.putLong(1);
    archiver.putLong(period_);
    archiver.putObject(owner_);
}

void ValidTimerGenList::getFrom(VArchiver& archiver)
{
    // A list read from a file comes back switched off; the System switches it on.
    setTimerEnabled(0);
    ValidGenList::getFrom(archiver);
    if (archiver.getLong() != 1) {
        KRMObject::reportInvalidVersion(archiver, ValidTimerGenList::classInfo());
        return;
    }
    long period = archiver.getLong();
    // A stored period of 0 or less is ignored and the current one stays, 1000 in a newly made
    // list.
    if (period > 0)
        period_ = period;
    owner_ = archiver.getOwnerAs<System>();
}
