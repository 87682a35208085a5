#include "platform/controller/ProfileStore.h"

#include "platform/controller/IniDocument.h"
#include "platform/controller/Utf16.h"
#include "platform/controller/krm.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <random>
#include <sstream>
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
            return candidate;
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

std::optional<std::string> ProfileStore::readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

bool ProfileStore::writeFileAtomically(const fs::path& path, const std::string& text)
{
    std::error_code ec;
    if (path.has_parent_path())
        fs::create_directories(path.parent_path(), ec);
    std::random_device random;
    const fs::path temp = path.string() + ".tmp" + std::to_string(random() % 1000000);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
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
    if (!ok)
        fs::remove(temp, ec);
    return ok;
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

std::u16string ProfileStore::expand(std::u16string_view value) const
{
    std::u16string out(value);
    const auto at = out.find(kDataPlaceholder);
    if (at != std::u16string::npos)
        out.replace(at, kDataPlaceholder.size(), utf16::fromUtf8(dataDir().string()));
    return out;
}

fs::path ProfileStore::profilePathLocked()
{
    if (profileOverride_)
        return *profileOverride_;
    if (auto path = env("CORVANTA_PROFILE"))
        return *path;
    const fs::path path = configDirLocked() / "corvanta.ini";
    std::error_code ec;
    if (!fs::exists(path, ec))
        writeFileAtomically(path, defaultProfileText()); // first use; a failure is read around
    return path;
}

fs::path ProfileStore::profilePath()
{
    std::lock_guard lock(mutex_);
    return profilePathLocked();
}

std::string ProfileStore::loadTextLocked(const fs::path& path, bool chosen)
{
    if (auto text = readFile(path))
        return *text;
    // A profile the user chose that does not exist has no keys; the default one that
    // could not be copied is read from the shipped text.
    return chosen ? std::string() : defaultProfileText();
}

int16_t ProfileStore::read(std::u16string_view section, std::u16string_view key, std::u16string& value)
{
    value.clear();
    std::string text;
    {
        std::lock_guard lock(mutex_);
        const bool chosen = profileOverride_ || env("CORVANTA_PROFILE");
        text = loadTextLocked(profilePathLocked(), chosen);
    }
    const auto found = IniDocument::parse(text).value(utf16::toUtf8(section), utf16::toUtf8(key));
    if (!found)
        return KRM_NOT_FOUND;
    value = expand(utf16::fromUtf8(*found));
    return KRM_OK;
}

int16_t ProfileStore::write(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    if (!validName(section) || !validName(key))
        return KRM_BAD_ARGUMENT;
    std::lock_guard lock(mutex_);
    const fs::path path = profilePathLocked();
    std::string text;
    if (auto existing = readFile(path)) {
        text = *existing;
    } else {
        std::error_code ec;
        if (fs::exists(path, ec))
            return KRM_WRITE_FAILED; // there but unreadable: never replace it blindly
        const bool chosen = profileOverride_ || env("CORVANTA_PROFILE");
        if (!chosen)
            text = defaultProfileText();
    }
    IniDocument doc = IniDocument::parse(text);
    doc.set(utf16::toUtf8(section), utf16::toUtf8(key), utf16::toUtf8(value));
    return writeFileAtomically(path, doc.text()) ? KRM_OK : KRM_WRITE_FAILED;
}

fs::path ProfileStore::dataBaseDir()
{
    std::u16string value;
    if (read(u"Corvanta_Section", u"Data_Base_Dir", value) == KRM_OK && !value.empty())
        return fs::path(utf16::toUtf8(value));
    return dataDir();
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
