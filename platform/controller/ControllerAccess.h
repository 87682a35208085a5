#pragma once
// The library's core behind its C-style functions: it sends each call to the object
// manager (the ControllerBackend), answers the calls of its own (profile, message log,
// sensor database) and keeps, for tests, the journal of calls, the injected statuses
// and the state of the link.

#include "platform/controller/CallJournal.h"
#include "platform/controller/ControllerBackend.h"
#include "platform/controller/MessageLog.h"
#include "platform/controller/ProfileStore.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class SimulatedController;

class ControllerAccess
{
public:
    static ControllerAccess& instance();

    // A call to the object manager. Journaled with its result; an injected status, or
    // a lost link, makes it fail without reaching the object manager.
    ControllerReply remote(const char* name, CallArgs args, int16_t* status);

    // A call the library answers itself: journaled when finished; an injected status
    // makes it fail before it does anything.
    class LocalCall
    {
    public:
        LocalCall(const char* name, CallArgs args, int16_t* status);
        ~LocalCall();
        LocalCall(const LocalCall&) = delete;
        LocalCall& operator=(const LocalCall&) = delete;
        bool failed() const { return injected_ != 0; }
        void finish(int16_t code);

    private:
        ControllerCall call_;
        int16_t* status_;
        int16_t injected_ = 0;
        bool finished_ = false;
    };

    // The controller message queue.
    void getMessage(int16_t* id, int16_t* messageStatus, int16_t* status);
    void insertMessage(int16_t id, int16_t* status);

    // Samples of the controller buffers, kept in the caller's address space.
    float* connectBufferChannel(int16_t buffer, int16_t channel, int32_t points);
    int32_t refreshBuffer(int16_t buffer, int16_t* status);
    void releaseBuffer(int16_t buffer);

    ProfileStore& profile() { return profile_; }
    MessageLog& log() { return log_; }
    CallJournal& journal() { return journal_; }
    ControllerBackend& backend() { return *backend_; }
    // The simulated controller, or null when another object manager is installed.
    SimulatedController* simulation() { return simulation_; }
    void installBackend(std::unique_ptr<ControllerBackend> backend);

    // Test controls.
    void injectStatus(const std::string& function, int16_t status, bool everyCall);
    void clearInjections();
    void loseLink(int16_t status);
    void restoreLink();
    int16_t linkLostStatus() const { return linkLost_.load(); }
    // Threads waiting in the message queue now.
    int messageWaiters() const { return messageWaiters_.load(); }
    void reset();

    // Families answered by the library itself or from local data: not affected by a
    // lost link.
    static bool isLocal(std::string_view name);

private:
    ControllerAccess();
    int16_t takeInjected(const std::string& name);

    ProfileStore profile_;
    MessageLog log_;
    CallJournal journal_;
    std::unique_ptr<ControllerBackend> backend_;
    SimulatedController* simulation_ = nullptr;

    std::mutex mutex_;
    std::map<std::string, std::vector<int16_t>> nextStatuses_;
    std::map<std::string, int16_t> everyStatus_;
    std::atomic<int16_t> linkLost_{0};
    std::atomic<int> messageWaiters_{0};
    std::map<int16_t, std::vector<std::pair<int16_t, std::vector<float>>>> buffers_;
};
