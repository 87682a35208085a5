#include "platform/controller/ControllerTesting.h"
#include "platform/controller/Utf16.h"
#include "platform/unitset/krmx.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

class UnitSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        profile = std::filesystem::temp_directory_path() / ("cv-unitset-" + std::to_string(::getpid()) + ".ini");
        krm_test::setProfilePath(profile);
    }
    void TearDown() override
    {
        krm_test::setProfilePath(std::nullopt);
        std::filesystem::remove(profile);
    }
    void write(const std::string& text) { std::ofstream(profile) << text; }

    std::filesystem::path profile;
};

TEST_F(UnitSetTest, SetsComeFromTheProfileWithTheShippedGlobalSetLast)
{
    write("[Unit_Set_Section]\nGlobal_Unit_Set=English\nmaria=SI\n");
    char16_t buffer[KRMX_UNIT_SET_LENGTH];
    EXPECT_EQ(UserGetActiveUnitSet(u"maria", buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"SI");
    EXPECT_EQ(UserGetActiveUnitSet(u"paul", buffer), 0);
    EXPECT_EQ(std::u16string(buffer), u"");
    EXPECT_EQ(UserGetActiveUnitSet(u"", buffer), 0);
    EXPECT_EQ(UserGetGlobalUnitSet(buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"English");

    write("[Corvanta_Section]\n");
    EXPECT_EQ(UserGetGlobalUnitSet(buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"SI");
    char16_t small[2];
    UserGetGlobalUnitSet(small, 2);
    EXPECT_EQ(std::u16string(small), u"S");
}
