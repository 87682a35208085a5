#pragma once
// ControllerEventReader: the one thread of the process that reads the controller
// library's message queue. There is one queue, so there is one reader: every
// dispatcher that wants the controller's events listens to it, and the newest
// listener gets them (while a file is read, the configuration read takes the events
// from the one on screen; a refused file hands them back). Each listener takes its
// posting flag when it starts listening.
//
// The thread ends only when the last listener goes and its end message (id 405) is
// queued; then it is joined, and that join cannot wait long: the thread is the only
// one that reads the queue, so it reads that very message. When the library refuses
// the end message, the thread stays the process's reader, listened to by nobody, and
// the next listener takes it up again: never two threads on the queue, never a join
// on a thread that was not told to end. The reader is never destroyed (a thread left
// waiting at the process's end waits in the library, which is never destroyed either).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class SystemDispatchWindow;

class ControllerEventReader
{
public:
    static ControllerEventReader& instance();

    // `window` listens from now on, with the posting flag `post`; the thread starts
    // when none runs. False when the thread cannot be made.
    bool listen(SystemDispatchWindow* window, int post);
    // `window` listens no more: from the return on nothing is posted to it. When it
    // was the last listener, the thread is ended: 0, or the library's status when it
    // refused the end message (the thread then waits on, for the next listener).
    int16_t stopListening(SystemDispatchWindow* window);
    bool isListening(const SystemDispatchWindow* window) const;

    // Threads reading the queue now (0 or 1).
    int threadCount() const { return running_.load() ? 1 : 0; }

    ControllerEventReader(const ControllerEventReader&) = delete;
    ControllerEventReader& operator=(const ControllerEventReader&) = delete;

private:
    ControllerEventReader() = default;
    ~ControllerEventReader() = default;

    struct Listener
    {
        SystemDispatchWindow* window = nullptr;
        int post = 1;
        bool lostReported = false;  // a lost link told to this listener
        bool otherReported = false; // another failed wait told to this listener
    };

    void run();
    // Hands an id or a failed wait to the newest listener (under the mutex).
    void deliver(int16_t id, int16_t failure);

    mutable std::mutex mutex_;
    std::vector<Listener> listeners_; // oldest first
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> ending_{false}; // the end message queued is this thread's
};
