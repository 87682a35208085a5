#pragma once
// VMessageTarget: receives messages (an id and a value) posted from any thread
// and delivers them on the thread that made the target (the GUI thread), one at a
// time, in the order they were posted, also while a nested modal loop runs. The
// controller-event thread hands its events to the GUI thread this way.

#include "platform/winkit/VObject.h"

#include <cstdint>
#include <functional>

class VMessageTarget : public VObject
{
    CV_CLASS(VMessageTarget)
public:
    using Handler = std::function<void(int message, std::int64_t value)>;

    // Must be made on the thread that is to receive the messages.
    VMessageTarget();
    explicit VMessageTarget(Handler handler);
    // Messages not yet delivered are dropped. Threads that post must have stopped
    // posting to this target before it is destroyed; destroying it from inside its
    // own handler is safe.
    ~VMessageTarget() override;
    VMessageTarget(const VMessageTarget&) = delete;
    VMessageTarget& operator=(const VMessageTarget&) = delete;

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Thread-safe: queues a message for delivery.
    void post(int message, std::int64_t value = 0);

    // Called on the receiving thread for each message; calls the handler.
    virtual void receive(int message, std::int64_t value);

private:
    // The Qt object on the receiving thread; it holds the queue of messages.
    class Receiver;
    // Takes the next message off the queue and delivers it.
    void deliverNext();

    Receiver* receiver_;
    Handler handler_;
};
