#include "platform/winkit/VMessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <mutex>

CV_REGISTER(VMessageTarget, VObject)

namespace {
QEvent::Type wakeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
} // namespace

// The messages themselves wait in our own queue; Qt's posted events only wake the
// receiving thread, one message per wake-up. A handler that runs a nested loop
// (a modal dialog) has already posted the wake-up for the next message, so the
// nested loop goes on delivering, in order: a nested loop that is only woken by
// messages posted before it started would otherwise sleep on a full queue.
class VMessageTarget::Receiver : public QObject
{
public:
    struct Message
    {
        int message;
        std::int64_t value;
    };

    explicit Receiver(VMessageTarget* owner) : owner(owner) {}

    bool event(QEvent* e) override
    {
        {
            // The wake-up was made on the posting thread under this lock; taking it
            // here orders that thread's writes before our reads of the event.
            std::lock_guard lock(mutex);
        }
        if (e->type() != wakeEventType())
            return QObject::event(e);
        if (!owner)
            return true; // the target is gone; this object goes with the deferred delete
        ++delivering;
        owner->deliverNext();
        --delivering;
        if (!owner && delivering == 0)
            deleteLater();
        return true;
    }

    // Called with the lock held.
    void postWakeUp()
    {
        ++wakeUps;
        QCoreApplication::postEvent(this, new QEvent(wakeEventType()));
    }

    VMessageTarget* owner;
    int delivering = 0;
    std::mutex mutex;
    std::deque<Message> messages;
    int wakeUps = 0; // posted and not yet handled
};

VMessageTarget::VMessageTarget() : receiver_(new Receiver(this)) {}

VMessageTarget::VMessageTarget(Handler handler) : receiver_(new Receiver(this)), handler_(std::move(handler)) {}

VMessageTarget::~VMessageTarget()
{
    receiver_->owner = nullptr;
    // Destroyed from inside its own delivery: the receiver is still in use up the
    // stack and deletes itself when the delivery returns.
    if (receiver_->delivering == 0)
        delete receiver_;
}

void VMessageTarget::post(int message, std::int64_t value)
{
    std::lock_guard lock(receiver_->mutex);
    receiver_->messages.push_back({message, value});
    if (receiver_->wakeUps == 0)
        receiver_->postWakeUp();
}

void VMessageTarget::deliverNext()
{
    Receiver::Message next;
    {
        std::lock_guard lock(receiver_->mutex);
        --receiver_->wakeUps;
        if (receiver_->messages.empty())
            return;
        next = receiver_->messages.front();
        receiver_->messages.pop_front();
        if (!receiver_->messages.empty() && receiver_->wakeUps == 0)
            receiver_->postWakeUp();
    }
    receive(next.message, next.value);
}

void VMessageTarget::receive(int message, std::int64_t value)
{
    if (handler_) {
        // The handler may replace itself or destroy this target.
        Handler handler = handler_;
        handler(message, value);
    }
}
