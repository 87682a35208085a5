/*
 * Checks unit set lookup by user name and for the whole station against a temporary profile. Each
 * test writes the profile text, then calls the lookups, which report through a return value of 1
 * or 0 and a caller's UTF-16 buffer. A name that does not fit is explained by a separate problem
 * text that follows the latest lookup.
 */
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
        // The process id keeps test processes running at the same time off each other's profile.
        profile = std::filesystem::temp_directory_path() / ("cv-unitset-" + std::to_string(::getpid()) + ".ini");
        krm_test::setProfilePath(profile);
    }
    void TearDown() override
    {
        krm_test::setProfilePath(std::nullopt);
        std::filesystem::remove(profile);
    }
    // Opening truncates, so each call replaces the whole profile; the temporary stream closes at
    // the end of the statement, before a lookup reads the file.
    void write(const std::string& text) { std::ofstream(profile) << text; }

    std::filesystem::path profile;
};

TEST_F(UnitSetTest, SetsComeFromTheProfileWithTheShippedGlobalSetLast)
{
    write("[Unit_Set_Section]\nGlobal_Unit_Set=English\nmaria=SI\n");
    char16_t buffer[KRMX_UNIT_SET_LENGTH];
    EXPECT_EQ(UserGetActiveUnitSet(u"maria", buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"SI");
    // The buffer still holds "SI" here, so this also proves that a failed lookup empties it.
    EXPECT_EQ(UserGetActiveUnitSet(u"paul", buffer), 0);
    EXPECT_EQ(std::u16string(buffer), u"");
    EXPECT_EQ(UserGetActiveUnitSet(u"", buffer), 0);
    EXPECT_EQ(UserGetGlobalUnitSet(buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"English");

    write("[Corvanta_Section]\n");
    EXPECT_EQ(UserGetGlobalUnitSet(buffer), 1);
    EXPECT_EQ(std::u16string(buffer), u"SI");
    char16_t small[2];
    // Two units hold one character and the terminator, so "SI" comes back as "S".
    UserGetGlobalUnitSet(small, 2);
    EXPECT_EQ(std::u16string(small), u"S");
}

// A unit set's name too long for the program is refused with the profile's file, line
// and key, never cut short or replaced by the shipped set behind the operator's back.
TEST_F(UnitSetTest, ANameTooLongIsRefusedWithItsFileLineAndKey)
{
    const std::string longName(KRMX_UNIT_SET_LENGTH + 20, 'x');
    char16_t buffer[KRMX_UNIT_SET_LENGTH];
    char16_t why[512];
    auto problem = [&] {
        EXPECT_EQ(UserGetUnitSetProblem(why, 512), 1);
        return utf16::toUtf8(why);
    };
    write("[Unit_Set_Section]\nGlobal_Unit_Set=" + longName + "\nmaria=" + longName + "\npaul=SI\n");
    EXPECT_EQ(UserGetGlobalUnitSet(buffer), 0);
    EXPECT_EQ(std::u16string(buffer), u"");
    // Taken before the next lookup, which replaces the problem text.
    const std::string global = problem();
    EXPECT_NE(global.find(profile.string() + ", line 2 [Unit_Set_Section] Global_Unit_Set: the unit set's name is longer "
                                             "than 199 characters"),
              std::string::npos)
        << global;
    EXPECT_EQ(UserGetActiveUnitSet(u"maria", buffer), 0);
    EXPECT_NE(problem().find(", line 3 [Unit_Set_Section] maria: "), std::string::npos);
    // A set that fits says nothing.
    EXPECT_EQ(UserGetActiveUnitSet(u"paul", buffer), 1);
    EXPECT_EQ(problem(), "");
}
