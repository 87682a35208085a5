#include "platform/controller/ProfileStore.h"

#include "platform/controller/IniDocument.h"
#include "platform/controller/RegularFile.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <ctime>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CORVANTA_SHIPPED_DIR
#define CORVANTA_SHIPPED_DIR ""
#endif

namespace fs = std::filesystem;

namespace {
// Used only when the shipped resources cannot be found: enough to start in total
// simulation.
constexpr const char* kMinimalProfile = "; Corvanta profile\n"
                                        "[Corvanta_Section]\n"
                                        "Program_Run_Mode=Total_Sim\n"
                                        "[Control_Channel_Section]\n"
                                        "Number_of_Channels=2\n";

std::optional<std::string> env(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

bool validName(std::u16string_view name)
{
    if (name.empty())
        return false;
    for (char16_t c : name)
        if (c == u'[' || c == u']' || c == u'=' || c == u'\n' || c == u'\r')
            return false;
    return true;
}
} // namespace

fs::path ProfileStore::resourcesDir()
{
    // The program does not move while it runs: the folder once found is kept.
    static std::mutex mutex;
    static fs::path found;
    std::lock_guard lock(mutex);
    if (!found.empty())
        return found;
    std::vector<fs::path> candidates;
    if (*CORVANTA_SHIPPED_DIR)
        candidates.emplace_back(CORVANTA_SHIPPED_DIR);
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path dir = exe.parent_path();
        candidates.push_back(dir / "resources");
        candidates.push_back(dir.parent_path() / "resources");
        candidates.push_back(dir.parent_path().parent_path() / "resources");
    }
    for (const auto& candidate : candidates)
        if (fs::exists(candidate / "profile" / "corvanta.ini", ec))
            return found = candidate;
    return {};
}

std::string ProfileStore::defaultProfileText()
{
    const fs::path dir = resourcesDir();
    if (!dir.empty())
        if (auto text = readFile(dir / "profile" / "corvanta.ini"))
            return *text;
    return kMinimalProfile;
}

int16_t ProfileStore::readRegularFile(const fs::path& path, std::string& text, std::size_t limit)
{
    return regularfile::read(path, text, limit);
}

std::optional<std::string> ProfileStore::readFile(const fs::path& path, std::size_t limit)
{
    std::string text;
    if (readRegularFile(path, text, limit) != KRM_OK)
        return std::nullopt;
    return text;
}

namespace {
// Removes the new files of profile writes that were killed before their rename
// ("<profile>.tmp" and up to six digits beside it) and belong to this user: a live
// write holds a lock on its new file, and one written in the last minute is left
// alone, as its write may not hold the lock yet.
void removeLeftovers(const fs::path& path)
{
    const std::string stem = path.filename().string() + ".tmp";
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::time_t now = std::time(nullptr);
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string digits = name.size() > stem.size() ? name.substr(stem.size()) : std::string();
        if (!name.starts_with(stem) || digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            now - st.st_mtime >= ProfileStore::kLeftoverAge && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// Writes the text to a new file beside `path` and renames it over `path`; with
// `like`, the new file takes that file's permissions and, where allowed, its owner.
bool replaceFile(const fs::path& path, const std::string& text, const struct stat* like)
{
    std::random_device random;
    const fs::path temp = path.string() + ".tmp" + std::to_string(random() % 1000000);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // Held while the file is written: no other write takes it for a leftover.
    ::flock(fd, LOCK_EX);
    removeLeftovers(path);
    bool ok = true;
    if (like) {
        ok = ::fchmod(fd, like->st_mode & 07777) == 0;
        // Another user's profile stays theirs where the system allows it.
        if (ok && (like->st_uid != ::geteuid() || like->st_gid != ::getegid()) &&
            ::fchown(fd, like->st_uid, like->st_gid) != 0) {
        }
    }
    std::size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        std::error_code ec;
        fs::remove(temp, ec);
    }
    return ok;
}
} // namespace

bool ProfileStore::writeFileAtomically(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    return replaceFile(path, text, nullptr);
}

int16_t ProfileStore::writableStatus(const fs::path& path)
{
    // The file a symbolic link names is the one replaced.
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    struct stat info{};
    if (ec || ::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return KRM_WRITE_FAILED;
    // A profile without any write permission is read-only on purpose, also for the
    // superuser, whom the system would let write it.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
        return KRM_WRITE_FAILED;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return KRM_WRITE_FAILED;
    return KRM_OK;
}

fs::path ProfileStore::configDir() const
{
    std::lock_guard lock(mutex_);
    return configDirLocked();
}

fs::path ProfileStore::configDirLocked() const
{
    if (configOverride_)
        return *configOverride_;
    if (auto xdg = env("XDG_CONFIG_HOME"))
        return fs::path(*xdg) / "Corvanta";
    if (auto home = env("HOME"))
        return fs::path(*home) / ".config" / "Corvanta";
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return fs::path(pw->pw_dir) / ".config" / "Corvanta";
    return fs::path(".config") / "Corvanta";
}

fs::path ProfileStore::dataDir() const
{
    {
        std::lock_guard lock(mutex_);
        if (dataOverride_)
            return *dataOverride_;
    }
    if (auto dir = env("CORVANTA_DATA_DIR"))
        return *dir;
    const fs::path resources = resourcesDir();
    return resources.empty() ? fs::path() : resources / "data";
}

namespace {
std::u16string expandWith(std::u16string_view value, const fs::path& data)
{
    std::u16string out(value);
    const auto at = out.find(ProfileStore::kDataPlaceholder);
    if (at != std::u16string::npos)
        out.replace(at, ProfileStore::kDataPlaceholder.size(), utf16::fromUtf8(data.string()));
    return out;
}
} // namespace

std::u16string ProfileStore::expand(std::u16string_view value) const
{
    return expandWith(value, dataDir());
}

bool ProfileStore::chosenLocked() const
{
    return profileOverride_ || env("CORVANTA_PROFILE");
}

fs::path ProfileStore::profilePathLocked()
{
    if (profileOverride_)
        return *profileOverride_;
    if (auto path = env("CORVANTA_PROFILE"))
        return *path;
    const fs::path path = configDirLocked() / "corvanta.ini";
    std::error_code ec;
    if (!fs::exists(path, ec) && !fs::is_symlink(path, ec))
        writeFileAtomically(path, defaultProfileText()); // first use; a failure is read around
    return path;
}

fs::path ProfileStore::profilePath()
{
    std::lock_guard lock(mutex_);
    return profilePathLocked();
}

int16_t ProfileStore::loadTextLocked(const fs::path& path, std::string& text)
{
    const int16_t status = readRegularFile(path, text);
    // The default profile that could not be copied is read from the shipped text; a
    // profile that was named must exist.
    if (status == KRM_FILE_NOT_FOUND && !chosenLocked()) {
        text = defaultProfileText();
        return KRM_OK;
    }
    return status;
}

ProfileStore::FileCheck ProfileStore::check()
{
    std::lock_guard lock(mutex_);
    FileCheck out;
    out.path = profilePathLocked();
    std::string text;
    out.readStatus = loadTextLocked(out.path, text);
    std::error_code ec;
    if (out.readStatus != KRM_OK)
        out.writeStatus = KRM_WRITE_FAILED;
    else if (fs::exists(out.path, ec))
        out.writeStatus = writableStatus(out.path);
    else
        out.writeStatus = KRM_WRITE_FAILED; // the default profile could not be copied
    std::shared_ptr<const IniDocument> doc;
    if (out.readStatus == KRM_OK && documentLocked(doc) == KRM_OK)
        out.problem = doc->problem();
    return out;
}

int16_t ProfileStore::documentLocked(std::shared_ptr<const IniDocument>& doc)
{
    const int16_t status =
        parsed_.get(profilePathLocked(), [](const std::string& text) { return IniDocument::parse(text); }, doc);
    // The default profile that could not be copied is read from the shipped text.
    if (status == KRM_FILE_NOT_FOUND && !chosenLocked()) {
        doc = std::make_shared<const IniDocument>(IniDocument::parse(defaultProfileText()));
        return KRM_OK;
    }
    return status;
}

int16_t ProfileStore::read(std::u16string_view section, std::u16string_view key, std::u16string& value)
{
    value.clear();
    std::shared_ptr<const IniDocument> doc;
    {
        std::lock_guard lock(mutex_);
        if (const int16_t status = documentLocked(doc))
            return status;
    }
    const auto found = doc->value(utf16::toUtf8(section), utf16::toUtf8(key));
    if (!found)
        return KRM_NOT_FOUND;
    value = expand(utf16::fromUtf8(*found));
    return KRM_OK;
}

std::string ProfileStore::place(std::string_view section, std::string_view key)
{
    std::shared_ptr<const IniDocument> doc;
    std::string where;
    {
        std::lock_guard lock(mutex_);
        where = profilePathLocked().string();
        if (documentLocked(doc) != KRM_OK)
            doc.reset();
    }
    if (const std::optional<int> line = doc ? doc->line(section, key) : std::nullopt)
        where += ", line " + std::to_string(*line);
    return where + " [" + std::string(section) + "] " + std::string(key);
}

int16_t ProfileStore::write(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    if (!validName(section) || !validName(key))
        return KRM_BAD_ARGUMENT;
    std::lock_guard lock(mutex_);
    const fs::path path = profilePathLocked();
    // What is written is read back at once, in a SteadyFiles scope too.
    parsed_.recheck();
    std::string text;
    // Never replaced: a profile that cannot be read, a named profile that does not
    // exist, a read-only one.
    if (loadTextLocked(path, text) != KRM_OK)
        return KRM_WRITE_FAILED;
    std::error_code ec;
    IniDocument doc = IniDocument::parse(text);
    doc.set(utf16::toUtf8(section), utf16::toUtf8(key), utf16::toUtf8(value));
    if (!fs::exists(path, ec)) // the default profile, not yet copied
        return writeFileAtomically(path, doc.text()) ? KRM_OK : KRM_WRITE_FAILED;
    if (writableStatus(path) != KRM_OK)
        return KRM_WRITE_FAILED;
    const fs::path target = fs::canonical(path, ec);
    struct stat info{};
    if (ec || ::stat(target.c_str(), &info) != 0)
        return KRM_WRITE_FAILED;
    return replaceFile(target, doc.text(), &info) ? KRM_OK : KRM_WRITE_FAILED;
}

fs::path ProfileStore::dataBaseDir()
{
    // Asked for at every sensor look-up: worked out again only when the profile's
    // text or the data folder changed.
    const fs::path data = dataDir();
    std::lock_guard lock(mutex_);
    std::shared_ptr<const IniDocument> doc;
    if (documentLocked(doc) != KRM_OK)
        doc.reset();
    if (doc && doc == dataBaseDoc_ && data == dataBaseData_)
        return dataBaseDir_;
    fs::path dir = data;
    const auto found = doc ? doc->value("Corvanta_Section", "Data_Base_Dir") : std::nullopt;
    if (found && !found->empty())
        dir = fs::path(utf16::toUtf8(expandWith(utf16::fromUtf8(*found), data)));
    dataBaseDoc_ = doc;
    dataBaseData_ = data;
    dataBaseDir_ = dir;
    return dir;
}

void ProfileStore::setProfilePath(std::optional<fs::path> path)
{
    std::lock_guard lock(mutex_);
    profileOverride_ = std::move(path);
}

void ProfileStore::setConfigDir(std::optional<fs::path> dir)
{
    std::lock_guard lock(mutex_);
    configOverride_ = std::move(dir);
}

void ProfileStore::setDataDir(std::optional<fs::path> dir)
{
    std::lock_guard lock(mutex_);
    dataOverride_ = std::move(dir);
}
