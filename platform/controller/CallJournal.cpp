/*
 * Holds the calls in a deque that record() fills and entries() and texts() copy out under the same
 * mutex, so a reader gets its own snapshot while other threads go on recording.
 */
#include "platform/controller/CallJournal.h"

void CallJournal::record(const ControllerCall& call, int16_t status, double standTime)
{
    // Tested before the mutex is taken, so a call costs no locking while recording is off.
    if (!recording_.load())
        return;
    std::lock_guard lock(mutex_);
    if (entries_.size() >= kCapacity)
        entries_.pop_front();
    entries_.push_back(JournalEntry{call, status, standTime});
}

void CallJournal::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::vector<JournalEntry> CallJournal::entries() const
{
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::vector<std::string> CallJournal::texts(const std::string& prefix) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& entry : entries_)
        if (entry.call.name.starts_with(prefix))
            out.push_back(entry.call.text());
    return out;
}
