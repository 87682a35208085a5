#include "platform/winkit/VMessageTarget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

CV_REGISTER(VMessageTarget, VObject)

namespace {
QEvent::Type messageEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class MessageEvent : public QEvent
{
public:
    MessageEvent(int message, std::int64_t value) : QEvent(messageEventType()), message(message), value(value) {}
    int message;
    std::int64_t value;
};
} // namespace

// The Qt object that lives on the receiving thread. Posted events to one object
// at one priority are delivered in posting order, and nested event loops deliver
// them too.
class VMessageTarget::Receiver : public QObject
{
public:
    explicit Receiver(VMessageTarget* owner) : owner(owner) {}

    bool event(QEvent* e) override
    {
        if (e->type() != messageEventType())
            return QObject::event(e);
        if (!owner)
            return true; // the target is gone; this object goes with the deferred delete
        auto* m = static_cast<MessageEvent*>(e);
        ++delivering;
        owner->receive(m->message, m->value);
        --delivering;
        if (!owner && delivering == 0)
            deleteLater();
        return true;
    }

    VMessageTarget* owner;
    int delivering = 0;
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
    QCoreApplication::postEvent(receiver_, new MessageEvent(message, value));
}

void VMessageTarget::receive(int message, std::int64_t value)
{
    if (handler_) {
        // The handler may replace itself or destroy this target.
        Handler handler = handler_;
        handler(message, value);
    }
}
