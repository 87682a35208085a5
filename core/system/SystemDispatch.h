#pragma once
// SystemDispatch: the controller events of a System. It binds each event source of
// the controller to its fixed event id (1..404), runs one thread that waits in the
// controller library's message queue and posts each id to the GUI thread, and there
// calls every callback registered for that id (callbacks take the event id and give
// an int that is ignored).
//
// Event-id layout (i: 0-based input or constant index, p: 0-based channel or pane
// index, n: 1-based number, m: control modes per channel):
//   1-6 interlocks, 7 A/D overrun, 8 data-reduction overrun, 10-12 run state keys,
//   13-15 pump state, 16 interlock reset, 17 detector reset, 18 pod release key,
//   19/20 test application started/ended, 21/22 hydraulics off/on,
//   23+p/27+p/31+p manifold Off/Low/High, 35+p and 39+p channel keys, 43+p/47+p pod
//   control off/on, 51+p/55+p feedback and next-mode errors, 59+p/63+p error limits,
//   67+p/71+p underpeaks, 75+i/113+i A/D limits lower/upper, 151+i input range,
//   189+i input zero, 227+i calculation constant, 259+p+2k pane events,
//   274+n scope buffer, 276+n scope done, 278+n scope released, 281-283 auto tuning,
//   284+m*p+j gains of mode j+1 of channel p+1, 405 end of the event thread.
// The layout holds at most 4 channels, 38 inputs, 32 constants, 2 panes and 2
// scopes, and the gain ids of all channels must end by 404: ids outside 0..405 are
// refused, and a configuration with larger counts is refused (checkLayout).
//
// Threads: the process's one controller-event thread (ControllerEventReader) only
// waits for messages and posts them; lists, flags, binding and firing belong to the
// GUI thread. A dispatcher's "event thread" is its listening to that thread: started,
// it gets the events; stopped, nothing more is posted to its window. The thread
// itself ends when its last listener stops (by reading id 405, then joined).

#include "core/objects/KRMObject.h"
#include "platform/controller/ControllerHandle.h"
#include "platform/parameters/CallbackList.h"

#include <array>
#include <memory>
#include <vector>

class System;
class SystemDispatchWindow;

class SystemDispatch : public KRMObject
{
    CV_CLASS(SystemDispatch)
public:
    using EventCB = Callback1Ptr<int, int>;
    static constexpr int kEventCount = 406; // ids 0..405
    static constexpr int kEndEventId = 405;
    static constexpr int kLastPostedId = 404;

    // Limits of the event-id layout.
    static constexpr int kMaxChannels = 4;
    static constexpr int kMaxInputs = 38;
    static constexpr int kMaxConstants = 32;
    static constexpr int kMaxPanes = 2;
    static constexpr int kMaxScopes = 2;
    static constexpr int kFirstGainId = 284;

    SystemDispatch();
    ~SystemDispatch() override;

    // Adds a copy of `cb` to the list of `eventId` (an equal callback already there is
    // returned unchanged). Ids outside 0..405 are refused: none.
    Callback* addEventCallback(int eventId, const Callback& cb);
    void removeEventCallback(int eventId, const Callback& cb);
    // Calls the callbacks of `eventId` with the id; an id outside 0..405 does nothing.
    void dispatchEvent(int eventId);
    // Every callback of every event removed (the configuration is being released).
    void removeAllEventCallbacks();
    // Number of callbacks registered for `eventId` (0 outside the ids).
    int getEventCallbackCount(int eventId) const;

    static bool isValidEventId(int eventId) { return eventId >= 0 && eventId < kEventCount; }

    // The event thread. Starting when one runs changes nothing (1). 0 when the thread
    // cannot be made.
    int startEventThread();
    // Ends the event thread for this dispatcher: from the return on nothing reaches
    // its window, whatever the controller answers. 0 when the library refused the
    // thread's end message: the refusal, with the controller's error, goes into
    // `status`, or is shown without one.
    int stopEventThread(MStatus* status = nullptr);
    int isEventThreadRunning() const { return listening_ ? 1 : 0; }
    // The posting flag; a thread takes it once when it starts.
    int setPostEnabled(int on);
    int isPostEnabled() const { return postEnabled_; }
    // Queues `eventId` in the controller's message queue, where the event thread reads
    // it like a controller event; 0 for an id outside 0..405 or a refused insert.
    int injectEvent(int eventId);

    // Binding of the event sources for the run mode; both give 1.
    int connectEvents(System* system);
    int disconnectEvents(System* system);
    int connectOverrunEvent();
    int disconnectOverrunEvent();
    int areEventsConnected() const { return eventsConnected_; }
    int isOverrunConnected() const { return overrunConnected_; }

    // The counts the event-id layout must hold.
    struct Layout
    {
        long channels = 0, inputs = 0, constants = 0, panes = 0, scopes = 0, modesPerChannel = 0;
    };
    static Layout layoutOf(const System& system);
    // Whether the event-id layout holds the counts; the refusal names the count that
    // does not fit (status number 1 with its text).
    static int checkLayout(const Layout& layout, MStatus* status);
    static int checkLayout(const System& system, MStatus* status) { return checkLayout(layoutOf(system), status); }

    // The event thread's wait failed with the status: a lost link (1054 the box;
    // 1002, 1008, 1017 the object manager) goes to the System, any other status to
    // the controller's message log; the thread goes on either way.
    void reportWaitFailure(int16_t status);

    SystemDispatchWindow* getWindow() const { return window_.get(); }

    int isEqual(const VObject* other) const override;
    void putTo(VArchiver& archiver) override;
    void getFrom(VArchiver& archiver) override;

private:
    void init();
    // Both bind the sources: `bind` gives the id each source gets (the id itself, or 0).
    void bindEvents(System* system, bool connect);

    std::unique_ptr<std::array<CallbackList<int>, kEventCount>> lists_;
    std::unique_ptr<SystemDispatchWindow> window_;
    bool listening_ = false; // the window gets the controller's events
    System* system_ = nullptr; // the System whose events were connected; not owned
    int postEnabled_ = 1;
    int eventsConnected_ = 0;
    int overrunConnected_ = 0;
    // Per control channel, the segment generator the channel's events are bound
    // through: made by connectEvents, used again to unbind and closed after it.
    std::vector<SgcHandle> channelGenerators_;
};
