#include "ControllerFixture.h"

#include <cstdlib>

class ProfileTest : public ControllerFixture
{
protected:
    int16_t read(const char16_t* section, const char16_t* key, std::u16string& value, int16_t length = 80)
    {
        std::u16string buffer(static_cast<std::size_t>(std::max<int16_t>(length, 1)) + 4, u'#');
        int16_t status = -1;
        ProfReadStringW(section, key, buffer.data(), length, &status);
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
    EXPECT_NE(read(u"Corvanta_Section", u"No_Such_Key", value), 0);
    EXPECT_EQ(value, u"");
    EXPECT_NE(read(u"No_Such_Section", u"Program_Run_Mode", value), 0);
}

TEST_F(ProfileTest, ReadFillsAtMostTheGivenCharactersAndTerminates)
{
    std::u16string value;
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value, 5), 0);
    EXPECT_EQ(value, u"Tota");
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value, 1), 0);
    EXPECT_EQ(value, u"");
    int16_t status = 0;
    ProfReadStringW(u"Corvanta_Section", u"Program_Run_Mode", nullptr, 80, &status);
    EXPECT_NE(status, 0) << "no buffer is a failed read, not a crash";
}

TEST_F(ProfileTest, PlaceholderNamesTheShippedDataFolder)
{
    std::u16string value;
    ASSERT_EQ(read(u"Corvanta_Section", u"Data_Base_Dir", value), 0);
    EXPECT_EQ(utf16::toUtf8(value), krm_test::shippedDataDir().string());
    ASSERT_EQ(read(u"Corvanta_Section", u"Corvanta_915_BTL", value), 0);
    EXPECT_TRUE(std::filesystem::exists(utf16::toUtf8(value))) << utf16::toUtf8(value);
}

TEST_F(ProfileTest, WriteChangesOnlyItsLineAndKeepsCommentsAndOrder)
{
    writeText(profile, "; station profile\r\n[Users_Section]\r\n; hand-over\r\nDefault_Username=old\r\n"
                       "Default_Password=\r\n\r\n[Other]\r\nKey = 1\r\n");
    int16_t status = -1;
    ProfWriteStringW(u"Users_Section", u"Default_Username", u"operator", &status);
    EXPECT_EQ(status, 0);
    ProfWriteStringW(u"Users_Section", u"New_Key", u"x", &status);
    ProfWriteStringW(u"Third", u"Key", u"multi\nline", &status);
    EXPECT_EQ(readText(profile), "; station profile\n[Users_Section]\n; hand-over\nDefault_Username=operator\n"
                                 "Default_Password=\nNew_Key=x\n\n[Other]\nKey = 1\n\n[Third]\nKey=multi line\n");
    std::u16string value;
    EXPECT_EQ(read(u"Other", u"Key", value), 0);
    EXPECT_EQ(value, u"1");
}

TEST_F(ProfileTest, WriteReplacesTheFileWholeAndRefusesWhatItCannotWrite)
{
    int16_t status = 0;
    for (int i = 0; i < 20; ++i)
        ProfWriteStringW(u"Users_Section", u"Default_Username", u"someone", &status);
    EXPECT_EQ(status, 0);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left behind";

    ProfWriteStringW(u"Bad]Section", u"Key", u"v", &status);
    EXPECT_EQ(status, KRM_BAD_ARGUMENT);
    ProfWriteStringW(u"Section", u"Key=", u"v", &status);
    EXPECT_EQ(status, KRM_BAD_ARGUMENT);

    // A profile that cannot be read is never replaced.
    const auto unreadable = dir / "folder.ini";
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
    const std::string savedValue = saved ? saved : "";
    unsetenv("CORVANTA_PROFILE");

    std::u16string value;
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0);
    EXPECT_EQ(value, u"Total_Sim");
    const auto copied = dir / "config" / "corvanta.ini";
    EXPECT_EQ(readText(copied), ProfileStore::defaultProfileText());
    int16_t status = -1;
    ProfWriteStringW(u"Users_Section", u"Default_Username", u"op", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(readText(copied).find("Default_Username=op\n"), std::string::npos);

    // The environment variable names another profile.
    const auto other = dir / "other.ini";
    writeText(other, "[Corvanta_Section]\nProgram_Run_Mode=Controller_Def_Sim\n");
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
    krm_test::injectStatus("ProfReadStringW", KRM_NOT_FOUND);
    std::u16string value;
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), KRM_NOT_FOUND);
    EXPECT_EQ(value, u"");
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0) << "only the next call";
    // The profile is local: a lost link does not stop it.
    krm_test::loseLink(KRM_BOX_LOST);
    EXPECT_EQ(read(u"Corvanta_Section", u"Program_Run_Mode", value), 0);
}
