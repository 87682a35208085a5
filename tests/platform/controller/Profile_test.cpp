/*
 * Checks how station settings are read and written through ProfReadStringW, ProfWriteStringW and
 * ProfGetFileW, against real files in the fixture's folder. A test picks the profile with
 * setProfilePath or, with none chosen there, through CORVANTA_PROFILE. It then calls the library
 * and compares the status, the text handed back and what is left on disk. The environment belongs
 * to the whole process, so the tests that change the variable put it back before they end. Reads
 * go through one helper that also watches the end of the buffer.
 */
#include "ControllerFixture.h"

#include "platform/controller/krmfiles.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

class ProfileTest : public ControllerFixture
{
protected:
    // Reads one key through a buffer filled with '#' and replaces value with the result, after a
    // failure too. The length counts the terminator: with 5 the buffer has 9 characters, and
    // positions 5 to 8 must come back as '#'.
    int16_t read(const char16_t* section, const char16_t* key, std::u16string& value, int16_t length = 80)
    {
        std::u16string buffer(static_cast<std::size_t>(std::max<int16_t>(length, 1)) + 4, u'#');
        // Starts as a failure, so a call that never sets its status cannot pass for a success.
        int16_t status = -1;
        ProfReadStringW(section, key, buffer.data(), length, &status);
        // Copies up to the first terminator. Had the library written none, the '#' filling would
        // appear in value and fail the caller's comparison.
        value = buffer.c_str();
        // Nothing beyond the given length is touched.
        for (std::size_t i = static_cast<std::size_t>(length); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], u'#') << "written past the buffer at " << i;
        return status;
    }
};

TEST_F(ProfileTest, ReadsKeysOfTheShippedProfileAndFailsOnMissingOnes)
{
    std::u16string value;
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0);
    EXPECT_EQ(value, u"Total_Sim");
    EXPECT_EQ(read(u"control_channel_section", u"number_of_channels", value), 0) << "names ignore case";
    EXPECT_EQ(value, u"2");

    value = u"stale";
    // A failed read must still terminate the buffer at its first character; otherwise the helper
    // would hand back '#' characters instead of an empty text.
    EXPECT_NE(read(u"Corvanta_Section", u"No_Such_Key", value), 0);
    EXPECT_EQ(value, u"");
    EXPECT_NE(read(u"No_Such_Section", u"Program_Run_Mode", value), 0);
}

// A value longer than the buffer is cut to it, and the read says so: a cut value is
// never taken for the whole.
TEST_F(ProfileTest, ReadFillsAtMostTheGivenCharactersAndTerminates)
{
    std::u16string value;
    // Five characters hold "Tota" and the terminator. A length of 1 leaves room for the terminator
    // alone, and 10 is the smallest that takes the nine characters of "Total_Sim" whole.
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value, 5), KRM_VALUE_TOO_LONG);
    EXPECT_EQ(value, u"Tota");
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value, 1), KRM_VALUE_TOO_LONG);
    EXPECT_EQ(value, u"");
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value, 10), 0);
    EXPECT_EQ(value, u"Total_Sim");
    int16_t status = 0;
    ProfReadStringW(u"Corvanta_Section", u"Program_Run_Mode", nullptr, 80, &status);
    EXPECT_NE(status, 0) << "no buffer is a failed read, not a crash";
}

TEST_F(ProfileTest, PlaceholderNamesTheShippedDataFolder)
{
    std::u16string value;
    ASSERT_EQ(read(u"Corvanta_Section", u"Data_Base_Dir", value), 0);
    // The value read must already be the real folder: whatever stands in the profile for it is
    // resolved by the read, not by the caller.
    EXPECT_EQ(utf16::toUtf8(value), krm_test::shippedDataDir().string());
    ASSERT_EQ(read(u"Corvanta_Section", u"Corvanta_915_BTL", value), 0);
    EXPECT_TRUE(std::filesystem::exists(utf16::toUtf8(value))) << utf16::toUtf8(value);
}

TEST_F(ProfileTest, WriteChangesOnlyItsLineAndKeepsCommentsAndOrder)
{
    // The text mixes what a rewrite could disturb: comments, an empty value, a blank line and a
    // key with spaces around its equals sign.
    writeText(profile, "; station profile\r\n[Users_Section]\r\n; hand-over\r\nDefault_Username=old\r\n"
                       "Default_Password=\r\n\r\n[Other]\r\nKey = 1\r\n");
    int16_t status = -1;
    ProfWriteStringW(u"Users_Section", u"Default_Username", u"operator", &status);
    EXPECT_EQ(status, 0);
    // A new key goes behind the last key of its section and before the blank line that parts it
    // from the next one.
    ProfWriteStringW(u"Users_Section", u"New_Key", u"x", &status);
    // A section not yet there is added at the end after a blank line. The line feed in the value
    // becomes a space, as it would otherwise split the value over two lines of the file.
    ProfWriteStringW(u"Third", u"Key", u"multi\nline", &status);
    EXPECT_EQ(readText(profile), "; station profile\n[Users_Section]\n; hand-over\nDefault_Username=operator\n"
                                 "Default_Password=\nNew_Key=x\n\n[Other]\nKey = 1\n\n[Third]\nKey=multi line\n");
    std::u16string value;
    // "Key = 1" kept its spaces in the file, yet the read finds the key and gives the value
    // without them.
    EXPECT_EQ(read(u"Other", u"Key", value), 0);
    EXPECT_EQ(value, u"1");
}

TEST_F(ProfileTest, WriteReplacesTheFileWholeAndRefusesWhatItCannotWrite)
{
    int16_t status = 0;
    // Repeated writes would pile up temporary files if one stayed behind each time. Afterwards the
    // folder may hold the profile alone.
    for (int i = 0; i < 20; ++i)
        ProfWriteStringW(u"Users_Section", u"Default_Username", u"someone", &status);
    EXPECT_EQ(status, 0);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    // A closing bracket would end the section's name early, and an equals sign the key's, so
    // neither could be read back under the name given.
    ProfWriteStringW(u"Bad]Section", u"Key", u"v", &status);
    EXPECT_EQ(status, KRM_BAD_ARGUMENT);
    ProfWriteStringW(u"Section", u"Key=", u"v", &status);
    EXPECT_EQ(status, KRM_BAD_ARGUMENT);

    // A profile that cannot be read is never replaced.
    const auto unreadable = dir / "folder.ini";
    // A folder in the profile's place makes the read before the write fail, whatever rights the
    // user running the test has.
    std::filesystem::create_directories(unreadable);
    krm_test::setProfilePath(unreadable);
    ProfWriteStringW(u"Users_Section", u"Default_Username", u"x", &status);
    EXPECT_EQ(status, KRM_WRITE_FAILED);
    EXPECT_TRUE(std::filesystem::is_directory(unreadable));
}

TEST_F(ProfileTest, WithoutAChosenProfileTheDefaultIsCopiedToTheConfigurationFolder)
{
    krm_test::setProfilePath(std::nullopt);
    const char* saved = std::getenv("CORVANTA_PROFILE");
    // Copied to a string because the pointer from getenv may no longer hold after the variable is
    // changed. The checks that follow are EXPECT, so a failed one still reaches the restoring
    // lines at the end.
    const std::string savedValue = saved ? saved : "";
    unsetenv("CORVANTA_PROFILE");

    std::u16string value;
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0);
    EXPECT_EQ(value, u"Total_Sim");
    // The first read made this copy. The write below goes into it, not into the built-in text.
    const auto copied = dir / "config" / "corvanta.ini";
    EXPECT_EQ(readText(copied), ProfileStore::defaultProfileText());
    int16_t status = -1;
    ProfWriteStringW(u"Users_Section", u"Default_Username", u"op", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(readText(copied).find("Default_Username=op\n"), std::string::npos);

    // The environment variable names another profile.
    const auto other = dir / "other.ini";
    writeText(other, "[Corvanta_Section]\nProgram_Run_Mode=Controller_Def_Sim\n");
    // The variable counts from the next read on and goes before the default copy, which exists by
    // now.
    setenv("CORVANTA_PROFILE", other.c_str(), 1);
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0);
    EXPECT_EQ(value, u"Controller_Def_Sim");
    if (saved)
        setenv("CORVANTA_PROFILE", savedValue.c_str(), 1);
    else
        unsetenv("CORVANTA_PROFILE");
}

TEST_F(ProfileTest, InjectedStatusReachesTheReader)
{
    // The injected status is used up by one call of the named function, so the second read below
    // succeeds again.
    krm_test::injectStatus("ProfReadStringW", KRM_NOT_FOUND);
    std::u16string value;
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), KRM_NOT_FOUND);
    EXPECT_EQ(value, u"");
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0) << "only the next call";
    // The profile is local: a lost link does not stop it.
    krm_test::loseLink(KRM_BOX_LOST);
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0);
}

// A profile that is not a regular file, or is endless, is refused at once (a pipe
// would block every read, /dev/zero would be read until memory runs out), and is
// never replaced by a write.
TEST_F(ProfileTest, OnlyARegularFileOfLimitedSizeIsRead)
{
    const auto fifo = dir / "pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = dir / "zero.ini";
    // The link itself is harmless to look at; what counts is the device it leads to, so the check
    // has to follow links.
    std::filesystem::create_symlink("/dev/zero", zero);
    const auto folder = dir / "folder.ini";
    std::filesystem::create_directories(folder);
    const auto large = dir / "large.ini";
    // The wanted key stands at the very start, before the filling. The read must still refuse the
    // file rather than answer from its first part. The filling alone has kMaxBytes characters, so
    // the lines around it take the file over the limit.
    writeText(large, "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n; " +
                         std::string(ProfileStore::kMaxBytes, 'x') + "\n");
    // Two folders of this path are missing as well, which lets the end of the test see whether a
    // write made them.
    const auto missing = dir / "no" / "such" / "corvanta.ini";
    struct Case
    {
        std::filesystem::path path;
        int16_t status;
    } cases[] = {
        {fifo, KRM_NOT_REGULAR_FILE},    {zero, KRM_NOT_REGULAR_FILE},    {folder, KRM_NOT_REGULAR_FILE},
        {large, KRM_FILE_TOO_LARGE},     {missing, KRM_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        krm_test::setProfilePath(c.path);
        std::u16string value = u"stale";
        EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), c.status);
        EXPECT_EQ(value, u"");

        std::u16string path(KRM_PATH_LENGTH, u'#');
        int16_t readStatus = -1, writeStatus = -1, status = -1;
        // The call's own status stays 0 while the profile is unusable: it reports the path as
        // chosen, and the two other statuses tell what a read and a write would give.
        ProfGetFileW(path.data(), KRM_PATH_LENGTH, &readStatus, &writeStatus, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(utf16::toUtf8(path.c_str()), c.path.string());
        EXPECT_EQ(readStatus, c.status);
        EXPECT_EQ(writeStatus, KRM_WRITE_FAILED);

        ProfWriteStringW(u"Users_Section", u"Default_Username", u"x", &status);
        EXPECT_EQ(status, KRM_WRITE_FAILED);
    }
    // The write tried in each round must have left the kind of each entry as it was. A replacement
    // by rename would have put a regular file there.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(zero));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_FALSE(std::filesystem::exists(dir / "no")) << "a named profile's folders are never made";
}

TEST_F(ProfileTest, ANamedProfileIsNeverCreated)
{
    // Clears the chosen path so that the variable decides. Only the default profile is made on
    // demand; a path named by the variable must exist already.
    krm_test::setProfilePath(std::nullopt);
    const char* saved = std::getenv("CORVANTA_PROFILE");
    const std::string savedValue = saved ? saved : "";
    const auto named = dir / "station" / "corvanta.ini";
    setenv("CORVANTA_PROFILE", named.c_str(), 1);

    std::u16string value;
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), KRM_FILE_NOT_FOUND)
        << "not the shipped default in its place";
    int16_t status = -1;
    // A write must not create the file either, nor its folder, although the key and value are
    // valid.
    ProfWriteStringW(u"Corvanta_Config_Section", u"Current_FileName", u"a.cvc", &status);
    EXPECT_EQ(status, KRM_WRITE_FAILED);
    EXPECT_FALSE(std::filesystem::exists(dir / "station"));
    EXPECT_FALSE(std::filesystem::exists(dir / "config")) << "nor is the default one copied";

    if (saved)
        setenv("CORVANTA_PROFILE", savedValue.c_str(), 1);
    else
        unsetenv("CORVANTA_PROFILE");
}

// A read-only profile stays as it is, also for the superuser; a writable one keeps
// its permissions, and a profile reached through a symbolic link is written where
// the link points, the link staying.
TEST_F(ProfileTest, WritesKeepTheProfileFileItsPermissionsAndItsLink)
{
    const std::string text = "[Users_Section]\nDefault_Username=old\n";
    writeText(profile, text);
    // The superuser can open such a file for writing in spite of its mode, so the refusal has to
    // come from looking at the permission bits.
    std::filesystem::permissions(profile, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    int16_t status = -1;
    ProfWriteStringW(u"Users_Section", u"Default_Username", u"new", &status);
    EXPECT_EQ(status, KRM_WRITE_FAILED);
    EXPECT_EQ(readText(profile), text);
    int16_t readStatus = -1, writeStatus = -1;
    // The statuses can be asked for without a path buffer.
    ProfGetFileW(nullptr, 0, &readStatus, &writeStatus, &status);
    EXPECT_EQ(readStatus, 0);
    EXPECT_EQ(writeStatus, KRM_WRITE_FAILED);
    std::u16string value;
    EXPECT_EQ(read(u"Users_Section", u"Default_Username", value), 0) << "still read";
    EXPECT_EQ(value, u"old");

    std::filesystem::permissions(profile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto link = dir / "link.ini";
    std::filesystem::create_symlink(profile, link);
    krm_test::setProfilePath(link);
    // The write ends in a rename. Done on the link's own path it would turn the link into a
    // regular file, and without copying the mode the new file could lose the owner-only
    // permissions checked below.
    ProfWriteStringW(u"Users_Section", u"Default_Username", u"new", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readText(profile), "[Users_Section]\nDefault_Username=new\n");
    EXPECT_EQ(std::filesystem::status(profile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The new file of a profile write killed before its rename is removed by the next write:
// only one of this user's, no write holds and older than a minute, of this profile.
TEST_F(ProfileTest, TheLeftoversOfAKilledWriteAreRemovedByTheNextWrite)
{
    // The first two cases fit in every respect and go, with six digits or one. Each of the others
    // misses one condition: too young, another user's, a letter among the digits, seven digits,
    // another profile's name.
    struct Case
    {
        std::string name;
        bool old;
        bool ours;
        bool removed;
    } cases[] = {
        {"corvanta.ini.tmp123456", true, true, true},
        {"corvanta.ini.tmp7", true, true, true},
        {"corvanta.ini.tmp654321", false, true, false},
        {"corvanta.ini.tmp111111", true, false, false},
        {"corvanta.ini.tmp12x456", true, true, false},
        {"corvanta.ini.tmp1234567", true, true, false},
        {"other.ini.tmp123456", true, true, false},
    };
    for (const Case& c : cases) {
        const auto file = dir / c.name;
        writeText(file, "[Corvanta_Section]\n");
        if (!c.ours) {
            // Giving a file to another user needs the superuser's rights on Linux; without them
            // the test stops here.
            ASSERT_EQ(::chown(file.c_str(), 4321, 4321), 0);
        }
        if (c.old) {
            // Sets access and modification time an hour back, far beyond the minute. It must
            // follow writeText, which would renew the modification time.
            const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
    }
    int16_t status = -1;
    // Any successful write does the clearing; its key and value play no part in which files go.
    ProfWriteStringW(u"Corvanta_Config_Section", u"Current_FileName", u"x.cvc", &status);
    ASSERT_EQ(status, 0);
    for (const Case& c : cases)
        EXPECT_EQ(!std::filesystem::exists(dir / c.name), c.removed) << c.name;
}
