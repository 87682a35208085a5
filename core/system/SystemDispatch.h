#pragma once
// SystemDispatch: the dispatcher of controller events. One callback list per event id
// 0..405; dispatching an id calls every callback registered for it (callbacks take the
// event id and give an int that is ignored).

#include "core/objects/KRMObject.h"
#include "platform/parameters/CallbackList.h"

#include <array>
#include <memory>

class SystemDispatch : public KRMObject
{
    CV_CLASS(SystemDispatch)
public:
    using EventCB = Callback1Ptr<int, int>;
    static constexpr int kEventCount = 406; // ids 0..405

    SystemDispatch();
    ~SystemDispatch() override;

    // Adds a copy of `cb` to the list of `eventId` (an equal callback already there is
    // returned unchanged). Ids outside 0..405 are refused: none.
    Callback* addEventCallback(int eventId, const Callback& cb);
    void removeEventCallback(int eventId, const Callback& cb);
    // Calls the callbacks of `eventId` with the id; an id outside 0..405 does nothing.
    void dispatchEvent(int eventId);
    // Number of callbacks registered for `eventId` (0 outside the ids).
    int getEventCallbackCount(int eventId) const;

    static bool isValidEventId(int eventId) { return eventId >= 0 && eventId < kEventCount; }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    std::unique_ptr<std::array<CallbackList<int>, kEventCount>> lists_;
};
