#include "platform/winkit/VTimer.h"

#include "platform/winkit/VTestClock.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <unordered_map>

CV_REGISTER(VTimer, VObject)

// Receives the Qt timer events of every running VTimer and hands each to its
// timer. A timer leaves the table when it stops or is destroyed, so an event of a
// timer that is gone finds nothing and is dropped.
class VTimerHub : public QObject
{
public:
    static VTimerHub& instance()
    {
        // Never destroyed: timers may outlive the application object at exit.
        static VTimerHub* hub = new VTimerHub;
        return *hub;
    }

    int start(VTimer* timer, int milliseconds)
    {
        int id = startTimer(milliseconds, Qt::PreciseTimer);
        if (id != 0)
            timers_[id] = timer;
        return id;
    }

    void stop(int id)
    {
        if (timers_.erase(id))
            killTimer(id);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        int id = event->timerId();
        auto it = timers_.find(id);
        if (it == timers_.end()) {
            killTimer(id);
            return;
        }
        VTimer* timer = it->second;
        timer->fire();
    }

private:
    VTimerHub()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            moveToThread(app->thread());
    }

    std::unordered_map<int, VTimer*> timers_;
};

VTimer::~VTimer()
{
    stop();
}

void VTimer::start(int milliseconds)
{
    stop();
    period_ = milliseconds < 0 ? 0 : milliseconds;
    if (VTestClock* clock = VTestClock::current()) {
        onTestClock_ = true;
        running_ = true;
        clock->add(this);
        return;
    }
    qtTimerId_ = VTimerHub::instance().start(this, period_);
    running_ = qtTimerId_ != 0;
}

void VTimer::stop()
{
    if (!running_)
        return;
    running_ = false;
    if (onTestClock_) {
        onTestClock_ = false;
        if (VTestClock* clock = VTestClock::current())
            clock->remove(this);
    } else if (qtTimerId_) {
        VTimerHub::instance().stop(qtTimerId_);
        qtTimerId_ = 0;
    }
}

void VTimer::fire()
{
    stop();
    // The client may restart, stop or delete this timer: call a copy, and touch
    // nothing of the timer afterwards.
    Client client = client_;
    if (client)
        client();
}
