// The model object base: run mode and language mode from the profile, the error
// status, and the base record's version check.

#include "core/objects/KRMObject.h"
#include "tests/support/ParamNames.h"
#include "tests/core/objects/ObjectModelFixture.h"

namespace {

struct ModeCase
{
    const char* profile;
    int expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failed case shows its profile
// text instead of raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << "profile \"" << c.profile << "\" gives " << c.expected;
}

class RunModeTest : public ObjectModelTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(RunModeTest, ProfileValueGivesRunMode)
{
    writeProfile(GetParam().profile);
    // The mode is static and outlives a test. No case expects 0, so a read that sets nothing fails
    // here instead of passing on an earlier result.
    KRMObject::programRunMode = 0;
    KRMObject::readProgramRunMode();
    EXPECT_EQ(KRMObject::programRunMode, GetParam().expected);
}

// Matching is exact and case-sensitive: Total_Sim gives 1, while total_sim falls to 3 together
// with an unknown word, an empty value and a missing key.
INSTANTIATE_TEST_SUITE_P(
    Profile, RunModeTest,
    ::testing::Values(ModeCase{"[Corvanta_Section]\n", 3}, ModeCase{"", 3},
                      ModeCase{"[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n", 1},
                      ModeCase{"[Corvanta_Section]\nProgram_Run_Mode=Controller_Def_Sim\n", 2},
                      ModeCase{"[Corvanta_Section]\nProgram_Run_Mode=total_sim\n", 3},
                      ModeCase{"[Corvanta_Section]\nProgram_Run_Mode=Real\n", 3},
                      ModeCase{"[Corvanta_Section]\nProgram_Run_Mode=\n", 3}),
    [](const auto& info) { return paramnames::fromText(info.param.profile, info.index); });

class LanguageModeTest : public ObjectModelTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(LanguageModeTest, ProfileValueGivesLanguageMode)
{
    writeProfile(GetParam().profile);
    // Zero matters here because the last case expects it to survive the read; a 1 or 2 left by an
    // earlier case would make it fail.
    KRMObject::languageMode = 0;
    KRMObject::readLanguageMode();
    EXPECT_EQ(KRMObject::languageMode, GetParam().expected);
}

// Exactly Japan gives 2, and other text after the key, japan in lower case included, gives 1. A
// missing key leaves the mode at 0, which still counts as unread.
INSTANTIATE_TEST_SUITE_P(Profile, LanguageModeTest,
                         ::testing::Values(ModeCase{"[KrmWin_Section]\nLanguage=Japan\n", 2},
                                           ModeCase{"[KrmWin_Section]\nLanguage=English\n", 1},
                                           ModeCase{"[KrmWin_Section]\nLanguage=\n", 1},
                                           ModeCase{"[KrmWin_Section]\nLanguage=japan\n", 1},
                                           ModeCase{"[KrmWin_Section]\n", 0}),
    [](const auto& info) { return paramnames::fromText(info.param.profile, info.index); });

TEST_F(ObjectModelTest, FailedLanguageReadIsRetriedByTheNextObject)
{
    writeProfile("[Corvanta_Section]\n");
    KRMObject::languageMode = 0;
    { KRMObject first; }
    EXPECT_EQ(KRMObject::languageMode, 0);
    writeProfile("[KrmWin_Section]\nLanguage=Japan\n");
    // The mode is still 0, so this constructor reads the profile again and now finds Japan.
    KRMObject second;
    EXPECT_EQ(KRMObject::languageMode, 2);
}

TEST_F(ObjectModelTest, RunModeIsReadOnceByTheFirstObject)
{
    writeProfile("[Corvanta_Section]\nProgram_Run_Mode=Controller_Def_Sim\n");
    // Zero makes the first constructor read the profile. Once the mode is 2, the changed profile
    // no longer matters to the second object.
    KRMObject::programRunMode = 0;
    KRMObject first;
    EXPECT_EQ(KRMObject::programRunMode, 2);
    writeProfile("[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n");
    KRMObject second;
    EXPECT_EQ(KRMObject::programRunMode, 2);
}

TEST_F(ObjectModelTest, ErrorStatusIsGivenOnlyWhileInError)
{
    KRMObject object;
    // Starting from a nonzero number shows that the call resets the status when there is no error.
    MStatus out(1091);
    EXPECT_EQ(object.getErrorStatus(&out), 1);
    EXPECT_EQ(out.getNumber(), 0);
    EXPECT_EQ(object.getErrorStatus(nullptr), 1);

    object.setInError(MStatus(1033));
    // A result of 0 means the object is in error and the status was filled in; 1 means there is no
    // error to give.
    EXPECT_EQ(object.getErrorStatus(&out), 0);
    EXPECT_EQ(out.getNumber(), 1033);
    object.clearInError();
    EXPECT_EQ(object.getErrorStatus(&out), 1);
}

TEST_F(ObjectModelTest, StatusTestsOfThePlainObjectReportNothing)
{
    KRMObject object;
    EXPECT_EQ(object.isStatusOk(), 1);
    EXPECT_EQ(object.hasStatusError(), 0);
    object.setStatus(1054);
    EXPECT_EQ(object.isStatusOk(), 0);
    EXPECT_EQ(object.hasStatusError(), 1);
}

TEST_F(ObjectModelTest, BaseRecordRoundTripsAndRefusesAnUnknownVersion)
{
    KRMObject object;
    object.setStatus(17);
    object.setParmName(u"Base");
    auto back = read(write({&object}), 1);
    ASSERT_NE(back->at<KRMObject>(0), nullptr);
    EXPECT_TRUE(back->at<KRMObject>(0)->isEqual(&object));
    EXPECT_EQ(back->at<KRMObject>(0)->getStatus(), 17);

    // A record of version 2: the status is not read.
    VArchiver a;
    a.openBufferForWrite();
    a.putObject(system.get());
    // Calling ParmGroup::putTo directly skips the record part of KRMObject, so the two longs below
    // take its place: 2 as the version, then 17 where the status would stand.
    struct Writer : KRMObject
    {
        void putTo(VArchiver& archiver) override
        {
            ParmGroup::putTo(archiver);
            archiver.putLong(2);
            archiver.putLong(17);
        }
    } bad;
    a.putObject(&bad);
    // The expectation has to stand before the read, because the message comes up while the record
    // is being read.
    op.expect(MessageAnswer::Ok, u"Invalid version of object KRMObject.");
    auto refused = read(a.buffer(), 1);
    ASSERT_NE(refused->at<KRMObject>(0), nullptr);
    // The object itself is still delivered; its status stays at 0 rather than the 17 in the
    // buffer.
    EXPECT_EQ(refused->at<KRMObject>(0)->getStatus(), 0);
}

} // namespace
