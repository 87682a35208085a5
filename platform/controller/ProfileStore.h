#pragma once
// The profile file and the folders the library works in.
//
// The profile is, in this order: the file a test set, the file that the environment
// variable CORVANTA_PROFILE names, or corvanta.ini in the user's configuration folder
// ($XDG_CONFIG_HOME/Corvanta, else ~/.config/Corvanta). When that last file does not
// exist, the shipped default profile is copied there on first use. A profile the
// operator (or a test) named is never created or replaced by another file: when it
// is missing, every read and write fails.
//
// Only a regular file is read (a symbolic link to one is followed), and only up to
// kMaxBytes: a device, pipe or endless file named as the profile is refused at once.
//
// Values may name the shipped data folder with the placeholder $(CORVANTA_DATA); it is
// replaced on every read, so a profile copied from the default keeps working wherever
// the program is built. The data folder is the one a test set, else CORVANTA_DATA_DIR,
// else resources/data of the source tree or next to the program.
//
// Every write goes to a temporary file in the profile's folder that then replaces the
// profile (the file a symbolic link names, with the profile's permissions), so a
// failing write never leaves a half-written profile behind. A profile that cannot be
// read, or is read-only, is not replaced. The temporary file of a write killed before
// its rename ("<profile>.tmpNNNNNN") is removed by the next write, once it is
// kLeftoverAge seconds old.

#include "platform/controller/CachedFile.h"
#include "platform/controller/IniDocument.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

class ProfileStore
{
public:
    static constexpr std::u16string_view kDataPlaceholder = u"$(CORVANTA_DATA)";
    // Far above any profile (a few kilobytes).
    static constexpr std::size_t kMaxBytes = 1 << 20;
    static constexpr int kLeftoverAge = 60;

    // The profile file and what reads and writes of it give.
    struct FileCheck
    {
        std::filesystem::path path;
        int16_t readStatus = 0;  // 0, KRM_FILE_NOT_FOUND, KRM_NOT_REGULAR_FILE, KRM_FILE_TOO_LARGE or KRM_READ_FAILED
        int16_t writeStatus = 0; // 0 or KRM_WRITE_FAILED
        std::string problem;     // what makes the text ambiguous (IniDocument::problem), naming the line
    };
    FileCheck check();

    // 0, KRM_NOT_FOUND when the section or key is missing, or the file's read status
    // (value then empty).
    int16_t read(std::u16string_view section, std::u16string_view key, std::u16string& value);
    // Where the key stands, for a message: "<profile>, line N [section] key" (without
    // the line when the key is missing).
    std::string place(std::string_view section, std::string_view key);
    // 0, KRM_BAD_ARGUMENT for a section or key that cannot be written, or
    // KRM_WRITE_FAILED when the file could not be replaced (the old one stays).
    int16_t write(std::u16string_view section, std::u16string_view key, std::u16string_view value);

    std::filesystem::path profilePath();
    std::filesystem::path configDir() const;
    std::filesystem::path dataDir() const;
    // The profile's Data_Base_Dir, or the data folder when the key is missing.
    std::filesystem::path dataBaseDir();
    std::u16string expand(std::u16string_view value) const;

    // For tests: a fixed profile file, configuration folder and data folder (empty = none).
    void setProfilePath(std::optional<std::filesystem::path> path);
    void setConfigDir(std::optional<std::filesystem::path> dir);
    void setDataDir(std::optional<std::filesystem::path> dir);

    // The text of the shipped default profile.
    static std::string defaultProfileText();
    // The shipped resources folder (profile/ and data/), empty when not found.
    static std::filesystem::path resourcesDir();
    static bool writeFileAtomically(const std::filesystem::path& path, const std::string& text);
    // The text of a regular file of at most `limit` bytes; none for anything else.
    static std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit = kMaxBytes);
    // The same with the reason: 0, KRM_FILE_NOT_FOUND, KRM_NOT_REGULAR_FILE,
    // KRM_FILE_TOO_LARGE or KRM_READ_FAILED.
    static int16_t readRegularFile(const std::filesystem::path& path, std::string& text,
                                   std::size_t limit = kMaxBytes);

private:
    std::filesystem::path profilePathLocked();
    std::filesystem::path configDirLocked() const;
    bool chosenLocked() const;
    // The profile's text, or the status of its file.
    int16_t loadTextLocked(const std::filesystem::path& path, std::string& text);
    // The profile parsed (the shipped default when that is what is read), or the
    // status of its file.
    int16_t documentLocked(std::shared_ptr<const IniDocument>& doc);
    // 0 when the existing profile may be replaced, else KRM_WRITE_FAILED.
    static int16_t writableStatus(const std::filesystem::path& path);

    mutable std::mutex mutex_;
    // The profile's text parsed, made again only when the file changed.
    CachedFile<IniDocument> parsed_;
    // The last Data_Base_Dir worked out, with the profile and data folder it came from.
    std::shared_ptr<const IniDocument> dataBaseDoc_;
    std::filesystem::path dataBaseData_;
    std::filesystem::path dataBaseDir_;
    std::optional<std::filesystem::path> profileOverride_;
    std::optional<std::filesystem::path> configOverride_;
    std::optional<std::filesystem::path> dataOverride_;
};
