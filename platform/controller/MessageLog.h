#pragma once
// The controller's message log: timestamped lines with their source tag and level.
// The latest lines are kept in memory; file logging appends every line to the file
// chosen; while the screen is on, lines also go to standard error, where the operator
// sees them live.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class MessageLog
{
public:
    static constexpr std::size_t kKeptLines = 1000;

    void write(std::u16string_view source, int level, std::u16string_view text);
    int16_t setScreen(bool on);
    // An empty name ends file logging; mode 0 starts the file afresh, others append.
    // KRM_WRITE_FAILED when the file cannot be opened (the previous choice stays).
    int16_t setFile(std::u16string_view name, int mode);

    bool screenOn() const;
    std::optional<std::filesystem::path> file() const;
    std::vector<std::string> recentLines() const;
    void reset();

private:
    mutable std::mutex mutex_;
    std::deque<std::string> recent_;
    std::optional<std::filesystem::path> file_;
    bool screen_ = false;
};
