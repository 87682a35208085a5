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
struct VMessageTarget::Queue
{
    struct Message
    {
        int message;
        std::int64_t value;
    };
    std::mutex mutex;
    std::deque<Message> messages;
    int wakeUps = 0; // posted and not yet handled
};

// The Qt object that lives on the receiving thread.
class VMessageTarget::Receiver : public QObject
{
public:
    explicit Receiver(VMessageTarget* owner) : owner(owner) {}

    bool event(QEvent* e) override
    {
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

    VMessageTarget* owner;
    int delivering = 0;
};

VMessageTarget::VMessageTarget() : receiver_(new Receiver(this)), queue_(std::make_unique<Queue>()) {}

VMessageTarget::VMessageTarget(Handler handler)
    : receiver_(new Receiver(this)), queue_(std::make_unique<Queue>()), handler_(std::move(handler))
{
}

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
    std::lock_guard lock(queue_->mutex);
    queue_->messages.push_back({message, value});
    if (queue_->wakeUps == 0) {
        ++queue_->wakeUps;
        QCoreApplication::postEvent(receiver_, new QEvent(wakeEventType()));
    }
}

void VMessageTarget::deliverNext()
{
    Queue::Message next;
    {
        std::lock_guard lock(queue_->mutex);
        --queue_->wakeUps;
        if (queue_->messages.empty())
            return;
        next = queue_->messages.front();
        queue_->messages.pop_front();
        if (!queue_->messages.empty() && queue_->wakeUps == 0) {
            ++queue_->wakeUps;
            QCoreApplication::postEvent(receiver_, new QEvent(wakeEventType()));
        }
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
