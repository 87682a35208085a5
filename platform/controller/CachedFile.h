#pragma once
// CachedFile<T>: what is made of a file's text (a parsed profile, the sensor
// database), made again only when the file's text changed. Safe to share between
// threads: a caller keeps what it was given even after the file changes.
//
//   CachedFile<IniDocument> profile;
//   std::shared_ptr<const IniDocument> doc;
//   if (profile.get(path, [](const std::string& text) { return IniDocument::parse(text); }, doc) == KRM_OK) ...

#include "platform/controller/FileText.h"

#include <filesystem>
#include <memory>
#include <mutex>

template <class T> class CachedFile
{
public:
    // Far above any profile (a few kilobytes).
    static constexpr std::size_t kDefaultLimit = 1 << 20;
    // Files of more than `limit` bytes are refused (KRM_FILE_TOO_LARGE).
    explicit CachedFile(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // 0 with `out` made of the file's present text, or the read's failure with `out`
    // empty (see FileText::refresh).
    template <class Make> int16_t get(const std::filesystem::path& path, Make make, std::shared_ptr<const T>& out)
    {
        std::lock_guard lock(mutex_);
        bool changed = false;
        const int16_t status = file_.refresh(path, limit_, changed);
        if (status != 0) {
            made_.reset();
            out.reset();
            return status;
        }
        if (changed || !made_)
            made_ = std::make_shared<const T>(make(file_.text()));
        out = made_;
        return 0;
    }

    // The library wrote the file: the next get checks it (FileText::recheck).
    void recheck()
    {
        std::lock_guard lock(mutex_);
        file_.recheck();
    }

private:
    const std::size_t limit_;
    std::mutex mutex_;
    FileText file_;
    std::shared_ptr<const T> made_;
};
