/*
 * Turns each message into one timestamped line and hands it to up to three places: a bounded list
 * in memory, a chosen file and standard error. A single mutex covers the settings and the outputs,
 * so lines keep the same order in each place and a change of file or screen takes effect between
 * two lines.
 */
#include "platform/controller/MessageLog.h"

#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace {
std::string timestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so the two parts cannot disagree.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return buffer;
}
} // namespace

void MessageLog::write(std::u16string_view source, int level, std::u16string_view text)
{
    std::string line = timestamp() + " [" + utf16::toUtf8(source) + "] " + std::to_string(level) + " ";
    for (char c : utf16::toUtf8(text))
        line += (c == '\n' || c == '\r') ? ' ' : c; // one entry is one line
    // A text ending in "\r\n" has just gained two spaces, which are dropped here.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    std::lock_guard lock(mutex_);
    if (recent_.size() >= kKeptLines)
        recent_.pop_front();
    recent_.push_back(line);
    if (file_) {
        // Opened and closed for each line, so a line is handed to the system before write returns.
        std::ofstream out(*file_, std::ios::app);
        out << line << '\n';
    }
    if (screen_)
        std::fprintf(stderr, "%s\n", line.c_str());
}

int16_t MessageLog::setScreen(bool on)
{
    std::lock_guard lock(mutex_);
    screen_ = on;
    return KRM_OK;
}

int16_t MessageLog::setFile(std::u16string_view name, int mode)
{
    std::lock_guard lock(mutex_);
    if (name.empty()) {
        file_.reset();
        return KRM_OK;
    }
    const std::filesystem::path path(utf16::toUtf8(name));
    // Opening here both tests the path and, for mode 0, empties the file; write then appends
    // whatever the mode was.
    std::ofstream out(path, mode == 0 ? std::ios::trunc : std::ios::app);
    if (!out)
        return KRM_WRITE_FAILED;
    file_ = path;
    return KRM_OK;
}

bool MessageLog::screenOn() const
{
    std::lock_guard lock(mutex_);
    return screen_;
}

std::optional<std::filesystem::path> MessageLog::file() const
{
    std::lock_guard lock(mutex_);
    return file_;
}

std::vector<std::string> MessageLog::recentLines() const
{
    std::lock_guard lock(mutex_);
    return {recent_.begin(), recent_.end()};
}

// Forgets the file choice but leaves the file on disk.
void MessageLog::reset()
{
    std::lock_guard lock(mutex_);
    recent_.clear();
    file_.reset();
    screen_ = false;
}
