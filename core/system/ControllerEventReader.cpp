#include "core/system/ControllerEventReader.h"

#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "core/system/SystemDispatchWindow.h"
#include "platform/controller/krm.h"

#include <algorithm>
#include <chrono>

namespace {
// How long the thread waits before it asks again after a failed wait, so that it
// never spins on a library that keeps failing at once.
constexpr std::chrono::milliseconds kRetryWait{100};
} // namespace

ControllerEventReader& ControllerEventReader::instance()
{
    // Never destroyed: a thread whose end message the library refused still waits in
    // the queue while the process ends.
    static auto* reader = new ControllerEventReader;
    return *reader;
}

bool ControllerEventReader::listen(SystemDispatchWindow* window, int post)
{
    std::lock_guard lock(mutex_);
    if (!running_.load() && thread_.joinable())
        thread_.join(); // ended already (it read an end message of its own)
    if (!thread_.joinable()) {
        ending_.store(false);
        running_.store(true);
        try {
            thread_ = std::thread(&ControllerEventReader::run, this);
        } catch (const std::exception&) {
            running_.store(false);
            return false;
        }
    }
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const Listener& l) { return l.window == window; }),
                     listeners_.end());
    listeners_.push_back(Listener{window, post});
    return true;
}

bool ControllerEventReader::isListening(const SystemDispatchWindow* window) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.window == window; });
}

int16_t ControllerEventReader::stopListening(SystemDispatchWindow* window)
{
    std::unique_lock lock(mutex_);
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [&](const Listener& l) { return l.window == window; }),
                     listeners_.end());
    if (!listeners_.empty() || !thread_.joinable())
        return 0;
    if (!running_.load()) {
        thread_.join();
        return 0;
    }
    ending_.store(true);
    int16_t status = 0;
    MciInsMessage(SystemDispatch::kEndEventId, &status);
    if (status != 0) {
        // Not queued: the thread was not told to end and waits on, for the next
        // listener.
        ending_.store(false);
        return status;
    }
    // The thread is the queue's only reader: it reads this end message. The mutex is
    // not held meanwhile, so that it can hand on what comes before.
    std::thread ended = std::move(thread_);
    lock.unlock();
    ended.join();
    return 0;
}

void ControllerEventReader::deliver(int16_t id, int16_t failure)
{
    std::lock_guard lock(mutex_);
    if (listeners_.empty())
        return;
    Listener& to = listeners_.back();
    if (!to.window)
        return;
    if (failure) {
        // Told once per listener and kind (a lost link, any other failure).
        bool& reported = System::isLinkLostStatus(failure) ? to.lostReported : to.otherReported;
        if (!reported) {
            reported = true;
            to.window->post(SystemDispatchWindow::kWaitFailedMessage, failure);
        }
        return;
    }
    if (to.post)
        to.window->post(SystemDispatchWindow::kEventMessage, id);
}

void ControllerEventReader::run()
{
    for (;;) {
        int16_t id = 0;
        int16_t messageStatus = 0;
        int16_t status = 0;
        MciGetMessage(&id, &messageStatus, &status);
        if (id == SystemDispatch::kEndEventId) {
            // An end message queued by anyone else (none should be) is ignored.
            if (ending_.load())
                break;
            continue;
        }
        const int16_t failure = status ? status : messageStatus;
        if (id == 0 && failure) {
            // The wait failed: the link is lost or the library refuses for now.
            deliver(0, failure);
            std::this_thread::sleep_for(kRetryWait);
            continue;
        }
        if (id >= 1 && id <= SystemDispatch::kLastPostedId)
            deliver(id, 0);
        // Any other id (0, negative, above 405) is ignored.
    }
    running_.store(false);
}
