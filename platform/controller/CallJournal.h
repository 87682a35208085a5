#pragma once
// The record of the library calls made, in order: each function's name, its input
// arguments and the status it gave. Tests compare it with the call sequences the
// program must make. Off until a test turns it on, so the program itself keeps
// nothing; when on, a ring of at most kCapacity calls (the oldest go first).
// Thread-safe.

#include "platform/controller/ControllerCall.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct JournalEntry
{
    ControllerCall call;
    int16_t status = 0;
    // The simulated stand's time when the call was served (negative: not known).
    double standTime = -1.0;
};

class CallJournal
{
public:
    static constexpr std::size_t kCapacity = 200000;

    // Records the call when recording is on.
    void record(const ControllerCall& call, int16_t status, double standTime = -1.0);
    void setRecording(bool on) { recording_.store(on); }
    bool isRecording() const { return recording_.load(); }
    void clear();
    std::vector<JournalEntry> entries() const;
    // The calls as "Name(arg, ...)" texts, optionally only those whose name starts
    // with `prefix`.
    std::vector<std::string> texts(const std::string& prefix = {}) const;

private:
    std::atomic<bool> recording_{false};
    mutable std::mutex mutex_;
    std::deque<JournalEntry> entries_;
};
