// The profile's values: numbers read whole and within their ranges, refusals that
// name the key, and the profile file itself checked before the program relies on it.
#include "SystemFixture.h"

#include "core/objects/KRMObject.h"
#include "core/system/Firmware.h"
#include "core/system/ProfileKeys.h"
#include "core/system/StartupTimer.h"
#include "platform/controller/krm.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

std::string profileWithValues(const std::string& sections)
{
    return "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\nProcessor=915\nCorvanta_Skip3=none\n"
           "Corvanta_C04=$(CORVANTA_DATA)/firmware/corv915.c04\n"
           "Corvanta_915_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
           "[KrmWin_Section]\nLanguage=English\n" +
           sections;
}

} // namespace

TEST(ProfileNumbers, AreReadWholeOrNotAtAll)
{
    struct Case
    {
        const char16_t* text;
        bool integer;
        long integerValue;
        bool real;
        double realValue;
    } cases[] = {
        {u"2", true, 2, true, 2.0},
        {u" 4\t", true, 4, true, 4.0},
        {u"-3", true, -3, true, -3.0},
        {u"+7", true, 7, true, 7.0},
        {u"20.5", false, 0, true, 20.5},
        {u"3x", false, 0, false, 0.0},
        {u"x3", false, 0, false, 0.0},
        {u"", false, 0, false, 0.0},
        {u"2 3", false, 0, false, 0.0},
        {u"+-1", false, 0, false, 0.0},
        {u"0x10", false, 0, false, 0.0},
        {u"99999999999999999999", false, 0, true, 1e20},
        {u"nan", false, 0, false, 0.0},
        {u"inf", false, 0, false, 0.0},
        {u"1e400", false, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.text).toUtf8());
        long integer = -99;
        EXPECT_EQ(ProfileKeys::parseInteger(Text(c.text), integer), c.integer);
        if (c.integer) {
            EXPECT_EQ(integer, c.integerValue);
        }
        double real = -99.0;
        EXPECT_EQ(ProfileKeys::parseReal(Text(c.text), real), c.real);
        if (c.real) {
            EXPECT_DOUBLE_EQ(real, c.realValue);
        }
    }
}

// Every number of the profile is checked against its range before a configuration is
// built on it; a refusal names the key, in the message the key's reader would give.
TEST_F(SystemTest, EveryProfileNumberIsCheckedAgainstItsRange)
{
    const std::string good = "[Control_Channel_Section]\nNumber_of_Channels=4\nValve_Slot_1=11\nValve_Slot_2=12\n"
                             "CE_Compliant_1=1\nCE_Compliant_2=0\n[Mean_Comp_Section]\nMean_Comp_Conv_Val_1=5.0\n"
                             "Mean_Comp_Conv_Val_2=0.5\n"
                             "[Hydraulic_Section]\nPump_Type=1\nMan_Type_1=3\nMan_Type_2=0\nMan_Slave_2=1\n"
                             "Low_Rate=5\nHigh_Rate=50\nOff_Rate=10\nLow_Level=20.5\n"
                             "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=8\nNum_Accel_Chan=2\n"
                             "Accel_Channel_1=3\nAccel_Phase_1=180\nAccel_Channel_2=14\nAccel_Phase_2=0\n";
    start(KRMObject::TotalSim, profileWithValues(good));
    MStatus status;
    EXPECT_EQ(ProfileKeys::checkValues(&status), 1) << status.displayText().toUtf8();

    struct Case
    {
        std::string change; // a line that replaces the key's line of the good profile
        long message;
        const char* named;
    } cases[] = {
        // The control channels: no more than the controller's events serve.
        {"Number_of_Channels=1000000000", 1003, "Control_Channel_Section/Number_of_Channels"},
        {"Number_of_Channels=5", 1003, "Number_of_Channels"},
        {"Number_of_Channels=64", 1003, "Number_of_Channels"},
        {"Number_of_Channels=-1", 1003, "Number_of_Channels"},
        {"Number_of_Channels=3x", 1003, "Number_of_Channels"},
        // Checked whole, never cut to the reader's buffer first.
        {"Number_of_Channels=2" + std::string(100, ' ') + "junk", 1003, "Control_Channel_Section/Number_of_Channels"},
        // The channels' indexed keys like the others.
        {"Valve_Slot_1=11abc", 1003, "Control_Channel_Section/Valve_Slot_1"},
        {"Valve_Slot_2=-5", 1003, "Control_Channel_Section/Valve_Slot_2"},
        {"CE_Compliant_2=yes", 1003, "Control_Channel_Section/CE_Compliant_2"},
        {"CE_Compliant_1=2", 1003, "Control_Channel_Section/CE_Compliant_1"},
        {"Mean_Comp_Conv_Val_1=-5", 1003, "Mean_Comp_Section/Mean_Comp_Conv_Val_1"},
        {"Mean_Comp_Conv_Val_2=5.0.0", 1003, "Mean_Comp_Section/Mean_Comp_Conv_Val_2"},
        {"Pump_Type=one", 1003, "Hydraulic_Section/Pump_Type"},
        {"Man_Type_2=-4", 1003, "Man_Type_2"},
        {"Man_Slave_2=9", 1003, "Man_Slave_2"},
        {"Low_Rate=40000", 1003, "Low_Rate"},
        {"Low_Level=nan", 1003, "Low_Level"},
        {"Low_Level=250", 1003, "Low_Level"},
        // The acceleration compensation: the same check for every key.
        {"Enabled=yes", 1197, "Accel_Comp_Section/Enabled"},
        {"Accel_Slot=15", 1197, "Accel_Slot"},
        {"Accel_Slot=8.5", 1197, "Accel_Slot"},
        {"Num_Accel_Chan=5", 1197, "Num_Accel_Chan"},
        {"Accel_Channel_2=abc", 1197, "Accel_Channel_2"},
        {"Accel_Channel_1=0", 1197, "Accel_Channel_1"},
        {"Accel_Phase_1=-90", 1197, "Accel_Phase_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change.substr(0, 40));
        const std::string key = c.change.substr(0, c.change.find('=') + 1);
        std::string text = good;
        const auto at = text.find("\n" + key);
        ASSERT_NE(at, std::string::npos);
        text.replace(at + 1, text.find('\n', at + 1) - at - 1, c.change);
        start(KRMObject::TotalSim, profileWithValues(text));
        EXPECT_EQ(ProfileKeys::checkValues(&status), 0);
        EXPECT_EQ(status.getNumber(), c.message);
        const std::string shown = status.displayText().toUtf8();
        EXPECT_NE(shown.find(c.named), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.change.substr(c.change.find('=') + 1)), std::string::npos) << shown;

        // The controller start-up stops there, before the controller is touched.
        Firmware firmware(system.get());
        short modes = 15;
        MStatus startup;
        EXPECT_EQ(firmware.downloadAndInit(&modes, &startup), 0);
        EXPECT_EQ(startup.getNumber(), c.message);
    }

    // Keys of the manifolds of channels the profile does not have, and of the
    // compensated channels of a switched-off card, are not in use.
    start(KRMObject::TotalSim,
          profileWithValues("[Control_Channel_Section]\nNumber_of_Channels=1\n[Hydraulic_Section]\nMan_Type_2=x\n"
                            "[Accel_Comp_Section]\nEnabled=0\nNum_Accel_Chan=1\nAccel_Channel_1=x\n"));
    EXPECT_EQ(ProfileKeys::checkValues(&status), 1) << status.displayText().toUtf8();
}

// A value longer than any value can be is refused by name, never read cut.
TEST_F(SystemTest, AValueLongerThanAnyValueIsRefusedByName)
{
    start(KRMObject::TotalSim, profileWithValues("[Control_Channel_Section]\nNumber_of_Channels=2" +
                                                 std::string(5000, ' ') + "4\n"));
    MStatus status;
    EXPECT_EQ(ProfileKeys::checkValues(&status), 0);
    EXPECT_EQ(status.getNumber(), 1003);
    EXPECT_NE(status.displayText().toUtf8().find("Control_Channel_Section/Number_of_Channels is longer than 4095"),
              std::string::npos)
        << status.displayText().toUtf8();
    // A key of a channel the profile does not have is not in use.
    start(KRMObject::TotalSim, profileWithValues("[Control_Channel_Section]\nNumber_of_Channels=2\nValve_Slot_3=x\n"));
    EXPECT_EQ(ProfileKeys::checkValues(&status), 1) << status.displayText().toUtf8();
}

// The firmware keys name files of the data folder; a deep data folder gives paths
// far longer than the usual 80-character read, and they are read whole.
TEST_F(SystemTest, AFirmwarePathInADeepDataFolderIsReadWhole)
{
    const std::filesystem::path deep =
        dir / "a-data-folder-whose-name-is-long" / "and-deeper-still-than-any-eighty-characters" / "data";
    std::filesystem::create_directories(deep);
    std::filesystem::copy(krm_test::shippedDataDir() / "firmware", deep / "firmware",
                          std::filesystem::copy_options::recursive);
    start(KRMObject::TotalSim, profileWithValues("[Control_Channel_Section]\nNumber_of_Channels=2\n"));
    krm_test::setDataDir(deep);
    Text value;
    int16_t status = -1;
    ASSERT_EQ(ProfileKeys::read(ProfileKeys::Firmware915, value, &status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(value.toUtf8(), (deep / "firmware" / "corv915.btl").string());
    EXPECT_GT(value.length(), ProfileKeys::kBufferLength);
    {
        // Gone before its System is replaced below.
        Firmware firmware(system.get());
        firmware.readProfileSettings();
        EXPECT_EQ(firmware.firmwareFile.toUtf8(), (deep / "firmware" / "corv915.btl").string());
    }
    // On the controller the box is reset with it: the file is there.
    std::string controller = profileWithValues("[Control_Channel_Section]\nNumber_of_Channels=2\n");
    controller.replace(controller.find("Total_Sim"), 9, "Real");
    start(KRMObject::RealController, controller);
    krm_test::setDataDir(deep);
    Firmware real(system.get());
    real.readProfileSettings();
    short modes = 15;
    MStatus files;
    EXPECT_EQ(real.downloadAndInit(&modes, &files), 1) << files.displayText().toUtf8();
}

// A profile that says a thing twice, or holds a NUL character, is named with the line:
// reads would silently take one of the two, or the part before the NUL.
TEST_F(SystemTest, AProfileThatRepeatsASectionOrKeyOrHoldsANulIsNamedWithTheLine)
{
    const std::string head = profileWithValues("");
    const int headLines = static_cast<int>(std::count(head.begin(), head.end(), '\n'));
    struct Case
    {
        std::string tail;
        int line;
        const char* named;
    } cases[] = {
        {"[Control_Channel_Section]\nNumber_of_Channels=2\nNumber_of_Channels=4\n", 3,
         "the key Number_of_Channels of [Control_Channel_Section] stands again (first on line"},
        {"[Control_Channel_Section]\nNumber_of_Channels=2\n[Hydraulic_Section]\nPump_Type=1\n"
         "[Control_Channel_Section]\nValve_Slot_1=11\n",
         5, "the section [Control_Channel_Section] stands again"},
        {"[Control_Channel_Section]\nNumber_of_Channels=2\n[Hydraulic_Section]\nFrame_Type=918" + std::string(1, '\0') +
             "junk\n",
         4, "a NUL character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        start(KRMObject::TotalSim, head + c.tail);
        MStatus status;
        EXPECT_EQ(startup::checkProfile(&status), 0);
        EXPECT_EQ(status.getNumber(), 1003);
        const std::string shown = status.displayText().toUtf8();
        EXPECT_NE(shown.find("line " + std::to_string(headLines + c.line) + ": " + c.named), std::string::npos)
            << shown;
    }
    start(KRMObject::TotalSim, head + "[Control_Channel_Section]\nNumber_of_Channels=2\n");
    MStatus status;
    EXPECT_EQ(startup::checkProfile(&status), 1) << status.displayText().toUtf8();
}

// Values that read but cannot serve the station are refused by name too: a missing
// channel count, a language that is no language's name, an acceleration card in a
// valve card's slot, and (on the controller) a firmware file that is not there.
TEST_F(SystemTest, ValuesThatCannotServeTheStationAreRefusedByName)
{
    const std::string channels = "[Control_Channel_Section]\nNumber_of_Channels=2\nValve_Slot_1=11\nValve_Slot_2=12\n";
    const std::string accel = "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=8\nNum_Accel_Chan=0\n";
    struct Case
    {
        std::string profile;
        int runMode;
        long message;
        const char* named; // nullptr: accepted
    } cases[] = {
        {profileWithValues(channels + accel), KRMObject::TotalSim, 0, nullptr},
        {profileWithValues("[Control_Channel_Section]\nValve_Slot_1=11\n"), KRMObject::TotalSim, 1003,
         "Control_Channel_Section/Number_of_Channels"},
        {profileWithValues(channels + "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=11\nNum_Accel_Chan=0\n"),
         KRMObject::TotalSim, 1197, "Accel_Comp_Section/Accel_Slot = \"11\" is the slot of channel 1's valve card"},
        {profileWithValues(channels + "[Accel_Comp_Section]\nEnabled=0\nAccel_Slot=11\n"), KRMObject::TotalSim, 0,
         nullptr},
    };
    for (const char* language : {"42", "English;rm -rf", "", "Deutsch!"}) {
        std::string text = profileWithValues(channels);
        text.replace(text.find("Language=English"), 16, std::string("Language=") + language);
        SCOPED_TRACE(language);
        start(KRMObject::TotalSim, text);
        MStatus status;
        EXPECT_EQ(ProfileKeys::checkValues(&status), 0);
        EXPECT_EQ(status.getNumber(), 1003);
        EXPECT_NE(status.displayText().toUtf8().find("KrmWin_Section/Language"), std::string::npos)
            << status.displayText().toUtf8();
    }
    for (const char* language : {"Japan", "English", "Brazilian Portuguese"}) {
        std::string text = profileWithValues(channels);
        text.replace(text.find("Language=English"), 16, std::string("Language=") + language);
        start(KRMObject::TotalSim, text);
        MStatus status;
        EXPECT_EQ(ProfileKeys::checkValues(&status), 1) << language << ": " << status.displayText().toUtf8();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named ? c.named : "accepted");
        start(c.runMode, c.profile);
        MStatus status;
        EXPECT_EQ(ProfileKeys::checkValues(&status), c.named ? 0 : 1) << status.displayText().toUtf8();
        if (c.named) {
            EXPECT_EQ(status.getNumber(), c.message);
            EXPECT_NE(status.displayText().toUtf8().find(c.named), std::string::npos) << status.displayText().toUtf8();
        }
    }

    // On the controller, each file the box is reset with must be there: the reset
    // file where a skip file is used, the box configuration and the firmware image.
    const std::string controller = "[Corvanta_Section]\nProgram_Run_Mode=Real\nProcessor=915\n"
                                   "Corvanta_C04=$(CORVANTA_DATA)/firmware/corv915.c04\n"
                                   "Corvanta_915_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
                                   "Corvanta_Reset=$(CORVANTA_DATA)/firmware/corvreset.btl\n"
                                   "Corvanta_Skip3=$(CORVANTA_DATA)/firmware/corv915.btl\n"
                                   "[KrmWin_Section]\nLanguage=English\n" + channels;
    const struct
    {
        const char* key;
        const char* value;
    } missing[] = {
        {"Corvanta_Reset=", "/no/such/reset.btl"},
        {"Corvanta_C04=", "$(CORVANTA_DATA)/firmware/none.c04"},
        {"Corvanta_915_BTL=", ""},
    };
    for (const auto& m : missing) {
        SCOPED_TRACE(m.key);
        std::string text = controller;
        const auto at = text.find(m.key);
        text.replace(at, text.find('\n', at) - at, std::string(m.key) + m.value);
        start(KRMObject::RealController, text);
        Firmware firmware(system.get());
        short modes = 15;
        MStatus status;
        EXPECT_EQ(firmware.downloadAndInit(&modes, &status), 0);
        EXPECT_EQ(status.getNumber(), 1182);
        const std::string shown = status.displayText().toUtf8();
        EXPECT_NE(shown.find(std::string("Corvanta_Section/") + std::string(m.key).substr(0, std::strlen(m.key) - 1)),
                  std::string::npos)
            << shown;
    }
}

// The readers that give the controller its counts refuse what is not a number of the
// range as they refuse a missing key, and say which key it is.
TEST_F(SystemTest, CountReadersRefuseBadValuesByName)
{
    start(KRMObject::ControllerDefSim,
          profileWithValues("[Control_Channel_Section]\nNumber_of_Channels=1000000000\n"));
    EXPECT_EQ(system->readProfileSettings(), 0);
    EXPECT_EQ(system->numControlChannels, 0) << "never a count cut to 16 bits";
    MStatus status;
    {
        // The firmware object goes before the System it belongs to.
        Firmware firmware(system.get());
        EXPECT_EQ(firmware.defineController(15, &status), 0);
        EXPECT_EQ(status.getNumber(), 1003);
        EXPECT_NE(status.displayText().toUtf8().find("Number_of_Channels"), std::string::npos);
        EXPECT_TRUE(krm_test::calls("CdSetNumCtrl(").empty());
    }

    EXPECT_EQ(system->checkCompatibility(&status), 0);
    EXPECT_EQ(status.getNumber(), 1003);
    EXPECT_NE(status.displayText().toUtf8().find("Number_of_Channels"), std::string::npos);

    start(KRMObject::TotalSim, profileWithValues("[Accel_Comp_Section]\nEnabled=1\nNum_Accel_Chan=1\n"));
    Firmware missingSlot(system.get());
    EXPECT_EQ(missingSlot.readAccelComp(&status), 0);
    EXPECT_EQ(status.getNumber(), 1197);
    EXPECT_NE(status.displayText().toUtf8().find("no value for Accel_Comp_Section/Accel_Slot"), std::string::npos)
        << status.displayText().toUtf8();
}

// The profile the program runs on is checked first; a profile that cannot be read is
// named with the reason, and the program does not start on it.
TEST_F(SystemTest, AnUnreadableProfileIsNamedWithItsReason)
{
    MStatus status;
    EXPECT_EQ(startup::checkProfile(&status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(ProfileKeys::checkWritable(&status), 1);

    const auto fifo = dir / "pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = dir / "zero.ini";
    std::filesystem::create_symlink("/dev/zero", zero);
    struct Case
    {
        std::filesystem::path path;
        const char* why;
    } cases[] = {
        {dir / "missing" / "corvanta.ini", "does not exist"},
        {fifo, "is not a regular file"},
        {zero, "is not a regular file"},
    };
    for (const Case& c : cases) {
        krm_test::setProfilePath(c.path);
        EXPECT_EQ(startup::checkProfile(&status), 0) << c.path;
        EXPECT_EQ(status.getNumber(), 1003);
        const std::string shown = status.displayText().toUtf8();
        EXPECT_NE(shown.find("\"" + c.path.string() + "\" " + c.why), std::string::npos) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A read-only profile is used as it is, and the operator is told which it is.
    const auto readOnly = dir / "read-only.ini";
    writeFile(readOnly, defaultProfile());
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    krm_test::setProfilePath(readOnly);
    EXPECT_EQ(ProfileKeys::checkFile(&status), 1);
    EXPECT_EQ(ProfileKeys::checkWritable(&status), 0);
    EXPECT_NE(status.displayText().toUtf8().find("\"" + readOnly.string() + "\" cannot be written"), std::string::npos)
        << status.displayText().toUtf8();
    ProfileKeys::write(ProfileKeys::CurrentFileName, Text(u"x.cvc"), nullptr);
    EXPECT_EQ(std::filesystem::status(readOnly).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read);
    Text value;
    EXPECT_EQ(ProfileKeys::read(ProfileKeys::CurrentFileName, value, nullptr), 0) << "not written into it";
}

// Every key the core reads comes from the one table, the run and language modes
// among them.
TEST_F(SystemTest, RunAndLanguageModesAreReadThroughTheKeyTable)
{
    struct Case
    {
        const char* runMode;
        const char* language;
        int expectedRun;
        int expectedLanguage;
    } cases[] = {
        {"Total_Sim", "Japan", KRMObject::TotalSim, KRMObject::LanguageJapanese},
        {"Controller_Def_Sim", "English", KRMObject::ControllerDefSim, KRMObject::LanguageOther},
        {"total_sim", "japan", KRMObject::RealController, KRMObject::LanguageOther},
    };
    for (const Case& c : cases) {
        start(KRMObject::TotalSim, std::string("[Corvanta_Section]\nProgram_Run_Mode=") + c.runMode +
                                       "\n[KrmWin_Section]\nLanguage=" + c.language + "\n");
        krm_test::clearJournal();
        KRMObject::readProgramRunMode();
        KRMObject::readLanguageMode();
        EXPECT_EQ(KRMObject::programRunMode, c.expectedRun) << c.runMode;
        EXPECT_EQ(KRMObject::languageMode, c.expectedLanguage) << c.language;
        const auto reads = krm_test::calls("ProfReadStringW");
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_NE(reads[0].find(Text(ProfileKeys::ProgramRunMode.key.data()).toUtf8()), std::string::npos);
        EXPECT_NE(reads[1].find(Text(ProfileKeys::Language.key.data()).toUtf8()), std::string::npos);
        EXPECT_NE(reads[1].find(", 80)"), std::string::npos) << "an 80-character buffer: " << reads[1];
    }
    KRMObject::programRunMode = KRMObject::TotalSim;
    KRMObject::languageMode = KRMObject::LanguageOther;
}
