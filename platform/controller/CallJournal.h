#pragma once
// The record of the library calls made, in order: each function's name, its input
// arguments and the status it gave. Tests compare it with the call sequences the
// program must make. Thread-safe; bounded so that a long run cannot exhaust memory.

#include "platform/controller/ControllerCall.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct JournalEntry
{
    ControllerCall call;
    int16_t status = 0;
};

class CallJournal
{
public:
    static constexpr std::size_t kCapacity = 200000;

    void record(const ControllerCall& call, int16_t status);
    void clear();
    std::vector<JournalEntry> entries() const;
    // The calls as "Name(arg, ...)" texts, optionally only those whose name starts
    // with `prefix`.
    std::vector<std::string> texts(const std::string& prefix = {}) const;

private:
    mutable std::mutex mutex_;
    std::deque<JournalEntry> entries_;
};
