/*
 * Drives a Firmware through download, slot probing, calibration, acceleration compensation,
 * message-log options and archiving, and judges it by its return values, the message number in the
 * MStatus and the journal of controller library calls. A test composes a profile text, and
 * startWith applies it with a run mode, builds a fresh Firmware on the fixture's System and
 * empties the journal, so that later counts cover only the call under test. Failures are prepared
 * beforehand, in the profile, in a file or with injectStatus. The viewer's process id is kept per
 * program and not per Firmware, so a test that starts the viewer also switches it off.
 */
#include "SystemFixture.h"

#include "core/system/Firmware.h"
#include "platform/controller/krm.h"
#include "platform/winkit/VArchiver.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Matches the beginning of the recorded text. End the prefix with the opening bracket to count one
// function only: \"CdSetNumCtrl\" would also count CdSetNumCtrlModes.
int countPrefix(const std::vector<std::string>& calls, const std::string& prefix)
{
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.starts_with(prefix); }));
}

// Composes a profile for a 915 Standard board with 2 channels. An empty skip leaves the
// Corvanta_Skip3 key out, while \"none\" writes it with that value, and the two lead to different
// results. The accel text goes in as it is and must end its own last line.
std::string firmwareProfile(const std::string& skip, const std::string& accel = "Enabled=0\n")
{
    std::string text = "[Corvanta_Section]\nProcessor=915\nAio_Type=Standard\n"
                       "Corvanta_Reset=$(CORVANTA_DATA)/firmware/corvreset.btl\n"
                       "Corvanta_C04=$(CORVANTA_DATA)/firmware/corv915.c04\n"
                       "Corvanta_915_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n";
    // Added before the next section header, because a key belongs to the section above it.
    if (!skip.empty())
        text += "Corvanta_Skip3=" + skip + "\n";
    return text + "[Control_Channel_Section]\nNumber_of_Channels=2\n[Accel_Comp_Section]\n" + accel +
           "[KrmWin_Section]\nLanguage=English\n";
}

// The build's folder of the station's programs (next to the tests' folder).
std::filesystem::path buildBinDir()
{
    // From build/tests/program, two steps up and into bin gives build/bin. If the link cannot be
    // read the path is empty.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path().parent_path() / "bin";
}

} // namespace

class FirmwareTest : public SystemTest
{
protected:
    // May be called repeatedly in one test: every call replaces the station, the System and the
    // Firmware.
    void startWith(int mode, const std::string& profile)
    {
        firmware.reset(); // a Firmware goes before its System
        start(mode, profile);
        // The System has not been through its own initialisation, so the counts that the download
        // passes to the controller are set by hand.
        system->numCalculatedInputs = 8;
        system->numOutputs = 6;
        system->numCalculatedConstants = 16;
        system->numControlChannels = 2;
        firmware = std::make_unique<Firmware>(system.get());
        // Comes last, so calls made by start or by the constructor are not counted.
        krm_test::clearJournal();
    }
    void TearDown() override
    {
        // Without this the member would last until the fixture itself is destroyed, after the base
        // class has taken the System down.
        firmware.reset();
        SystemTest::TearDown();
    }
    std::unique_ptr<Firmware> firmware;
};

// Total simulation calls neither the Mci nor the Cd functions, controller definition makes the
// link and sets the counts, and the real controller also resets the box with its firmware file.
TEST_F(FirmwareTest, TheDownloadFollowsTheRunMode)
{
    // Goes in as the wanted number of modes and comes back as what the controller reports.
    short modes = 15;
    MStatus status;

    startWith(KRMObject::TotalSim, firmwareProfile("none"));
    EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 1) << status.getText();
    EXPECT_EQ(countPrefix(krm_test::calls(), "Mci") + countPrefix(krm_test::calls(), "Cd"), 0);

    startWith(KRMObject::ControllerDefSim, firmwareProfile("none"));
    EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 1) << status.getText();
    auto calls = krm_test::calls("Cd");
    // The link has to come first, followed by the six counts in this order. The 22 input channels
    // are the 14 hardware inputs of a Standard board plus the 8 calculated ones set in startWith.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_TRUE(calls[0].starts_with("CdCorvantaInitW("));
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()),
              (std::vector<std::string>{"CdSetNumCtrlModes(15)", "CdSetNumCompensators(3)", "CdSetNumCtrl(2)",
                                        "CdSetNumInputChans(22)", "CdSetNumOutputChan(6)",
                                        "CdSetNumCalcConstants(16)"}));
    EXPECT_EQ(countPrefix(krm_test::calls(), "MciResetBoxW"), 0);
    EXPECT_EQ(firmware->connected, 1);

    // The real controller, without a skip file: one reset with the firmware file.
    startWith(KRMObject::RealController, firmwareProfile("none"));
    EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 1) << status.getText();
    calls = krm_test::calls();
    EXPECT_EQ(countPrefix(calls, "MciResetBoxW("), 1);
    const auto reset = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.starts_with("MciResetBoxW("); });
    EXPECT_NE(reset->find("corv915.btl"), std::string::npos) << *reset;
    EXPECT_EQ(modes, 15) << "the controller's count less one";
    // Each of these must occur exactly once. Their order is not checked here.
    for (const char* call : {"MciSetTimeout(60000)", "MciSetTimeout(20000)", "HioHydOff()", "CdSetNumCtrlModes(15)",
                             "PodGetHsm(2)", "XccInitialize()"})
        EXPECT_EQ(countPrefix(calls, call), 1) << call;
    // One handle for each of the slots 1 to 14.
    EXPECT_EQ(countPrefix(calls, "CondAllocate("), 14);
    EXPECT_EQ(countPrefix(calls, "CondClose("), 14) << "every handle made is closed";

    // With a skip file: the reset file first, then the skip and firmware files.
    startWith(KRMObject::RealController, firmwareProfile("$(CORVANTA_DATA)/firmware/corvreset.btl"));
    // Already known from the profile, before the download begins.
    EXPECT_EQ(firmware->skipFileUsed, 1);
    EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 1) << status.getText();
    calls = krm_test::calls("MciResetBoxW");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].find("corvreset.btl"), std::string::npos);
    EXPECT_NE(calls[1].find("corv915.btl"), std::string::npos);
}

// Each way a download can fail has a message number of its own, and the failure must stop the
// steps that follow.
TEST_F(FirmwareTest, DownloadFailuresGiveTheirMessages)
{
    short modes = 15;
    // A missing skip-file key: 1180 whatever the other keys hold.
    startWith(KRMObject::RealController, firmwareProfile(""));
    MStatus status;
    // The constructor has found the missing key, and the download then refuses without a single Cd
    // call.
    EXPECT_EQ(firmware->filesConfigured, 0);
    EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 0);
    EXPECT_EQ(status.getNumber(), 1180);
    EXPECT_TRUE(krm_test::calls("Cd").empty());

    struct Case
    {
        int16_t library;
        long message;
    };
    // A fresh start for each library status, so that one failure does not carry over into the next
    // case. The statuses map to separate messages: file not found, no response and any other
    // trouble as with a bad argument.
    for (const Case& c : {Case{KRM_FILE_NOT_FOUND, 1182}, Case{KRM_NO_RESPONSE, 1194}, Case{KRM_BAD_ARGUMENT, 1183}}) {
        startWith(KRMObject::RealController, firmwareProfile("none"));
        krm_test::injectStatus("MciResetBoxW", c.library);
        EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 0);
        EXPECT_EQ(status.getNumber(), c.message) << c.library;
    }
    // A firmware file the box does not recognise (no header: a text, random bytes):
    // the box cannot locate its firmware.
    const auto notFirmware = dir / "notes.btl";
    writeFile(notFirmware, "just a text\n");
    std::string text = firmwareProfile("none");
    // The 37 is the length of the path being replaced. If the path in firmwareProfile changes,
    // this number must change with it.
    text.replace(text.find("$(CORVANTA_DATA)/firmware/corv915.btl"), 37, notFirmware.string());
    startWith(KRMObject::RealController, text);
    EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 0);
    EXPECT_EQ(status.getNumber(), 1182);
    // The refusal comes before any count is sent.
    EXPECT_TRUE(krm_test::calls("CdSetNum").empty());

    // The object manager refusing the link.
    startWith(KRMObject::ControllerDefSim, firmwareProfile("none"));
    // Controller definition is used because it makes the link without a reset, so the injected
    // failure is the first obstacle.
    krm_test::injectStatus("CdCorvantaInitW", KRM_OBJMGR_LOST);
    EXPECT_EQ(firmware->downloadAndInit(&modes, &status), 0);
    EXPECT_EQ(status.getNumber(), 1191);
}

// Covers compensation switched off, a valid table of two channels, and tables that must be refused
// with 1197.
TEST_F(FirmwareTest, AccelerationCompensationKeysAreCheckedAgainstTheirTables)
{
    MStatus status;
    startWith(KRMObject::TotalSim, firmwareProfile("none"));
    EXPECT_EQ(firmware->readAccelComp(&status), 1);
    // Switched off is no error: the read succeeds, and the lookups answer -1.
    EXPECT_EQ(firmware->getAccelSlot(), -1);
    EXPECT_EQ(firmware->getAccelChannelIndex(3), -1);

    startWith(KRMObject::TotalSim,
              firmwareProfile("none", "Enabled=1\nAccel_Slot=8\nNum_Accel_Chan=2\nAccel_Channel_1=3\nAccel_Phase_1=90\n"
                                      "Accel_Channel_2=5\nAccel_Phase_2=180\n"));
    EXPECT_EQ(firmware->readAccelComp(&status), 1) << status.getText();
    EXPECT_EQ(firmware->getAccelSlot(), 8);
    // Lookups take a channel number and give a position counted from 0: channel 5 is the second
    // entry, so its index is 1 and its phase 180.
    EXPECT_EQ(firmware->getAccelChannelIndex(5), 1);
    EXPECT_EQ(firmware->getAccelPhase(5), 180);
    EXPECT_EQ(firmware->isAccelChannel(3), 1);
    EXPECT_EQ(firmware->isAccelChannel(4), 0);
    EXPECT_EQ(firmware->getAccelChannelIndex(0), -1);
    // Slots run from 1 to 14. The numbers just outside give 0 instead of reading past the table.
    EXPECT_EQ(firmware->getSlotType(0), 0);
    EXPECT_EQ(firmware->getSlotType(15), 0);

    // One fault in each text, with the remaining keys valid where they are present.
    for (const char* accel : {"Enabled=1\nNum_Accel_Chan=1\n",                             // no slot
                              "Enabled=1\nAccel_Slot=20\nNum_Accel_Chan=0\n",              // slot outside 1-14
                              "Enabled=1\nAccel_Slot=0\nNum_Accel_Chan=0\n",               // slot outside 1-14
                              "Enabled=1\nAccel_Slot=8\nNum_Accel_Chan=5\n",               // more than 4 entries
                              "Enabled=1\nAccel_Slot=8\nNum_Accel_Chan=1\nAccel_Phase_1=9\n"}) { // no channel
        startWith(KRMObject::TotalSim, firmwareProfile("none", accel));
        EXPECT_EQ(firmware->readAccelComp(&status), 0) << accel;
        EXPECT_EQ(status.getNumber(), 1197) << accel;
    }
}

TEST_F(FirmwareTest, SlotProbingClosesEveryHandleItMade)
{
    startWith(KRMObject::RealController, firmwareProfile("none"));
    // Compared with the count after probing, which shows a leak even if handles were already open
    // beforehand.
    const int before = krm_test::liveHandles();
    krm_test::injectStatus("CondAllocate", KRM_NO_SEGMENT_GEN); // slot 1 cannot be probed
    MStatus status;
    // A slot that cannot be probed does not fail the whole probing. It is merely recorded as
    // empty.
    EXPECT_EQ(firmware->probeSlots(&status), 1);
    EXPECT_EQ(krm_test::liveHandles(), before);
    const auto calls = krm_test::calls();
    // Of 14 slots one got no handle, so 13 are closed. Closing 14 would mean that a handle was
    // closed that had not been made.
    EXPECT_EQ(countPrefix(calls, "CondClose("), 13);
    EXPECT_EQ(firmware->getSlotType(1), Firmware::SlotEmpty);
}

// The calibration handle must be released once on the good path and once when a channel cannot be
// read.
TEST_F(FirmwareTest, CalibrationFreesItsHandleOnFailure)
{
    startWith(KRMObject::RealController, firmwareProfile("none"));
    MStatus status;
    EXPECT_EQ(firmware->aioCalibrate(16, 2, &status), 1) << status.getText();
    auto calls = krm_test::calls();
    EXPECT_EQ(countPrefix(calls, "AioSetDACal("), 8);
    EXPECT_EQ(countPrefix(calls, "CalFree("), 1);

    krm_test::clearJournal();
    // Fails after the handle has been made, which is the point where an early return could lose
    // it.
    krm_test::injectStatus("CalGetADCal", KRM_NOT_FOUND);
    EXPECT_EQ(firmware->aioCalibrate(16, 3, &status), 0);
    EXPECT_EQ(status.getNumber(), 1185);
    EXPECT_EQ(countPrefix(krm_test::calls(), "CalFree("), 1);
}

// A calibration file holding a value out of reason is refused whole: no channel is
// calibrated from it, and the message names the file, the line and the key; so does
// the message of a channel the file leaves out.
TEST_F(FirmwareTest, ACalibrationFileWithAValueOutOfReasonIsRefusedWithItsFileLineAndKey)
{
    const std::filesystem::path base = dir / "station-data";
    std::filesystem::create_directories(base);
    const std::string good = "[Calibration]\nOptionalDA=1\n[AD]\nChannel1=2014|0.99859|0.99721\n[DA]\n";
    struct Case
    {
        const char* what;
        std::string text;
        const char* named; // after the file's name
        long message;
    } cases[] = {
        {"a factor beyond a float", good + "Channel1=2000|1e39|1\n", ", line 6 [DA] Channel1=2000|1e39|1: ", 1185},
        {"a factor not a number", good + "Channel2=2000|nan|1\n", ", line 6 [DA] Channel2=2000|nan|1: ", 1185},
        {"a code with junk", good + "Channel1=20x0|1|1\n", ", line 6 [DA] Channel1=20x0|1|1: ", 1185},
        {"a value short of b", good + "Channel1=2000|1\n", ", line 6 [DA] Channel1=2000|1: ", 1185},
        {"a channel out of range", good + "Channel99999999999=2000|1|1\n", ", line 6 [DA] Channel99999999999", 1185},
        {"optional D/A flag 7", "[Calibration]\nOptionalDA=7\n", ", line 2 [Calibration] OptionalDA=7: 0 or 1", 1185},
        {"a channel left out", good, ": [AD] Channel2 is missing", 1185},
        {"a and b both 0", good + "Channel1=2000|0|0\n", ", line 6 [DA] Channel1=2000|0|0: the calibration values",
         1185},
        {"b below 0", good + "Channel1=2000|1|-1\n", ", line 6 [DA] Channel1=2000|1|-1: the calibration values", 1185},
        {"a and b below 0", good + "Channel1=2000|-1|-1\n", ", line 6 [DA] Channel1=2000|-1|-1: the calibration values",
         1185},
        {"a code below 0", good + "Channel1=-5|1|1\n", ", line 6 [DA] Channel1=-5|1|1: the calibration code -5", 1185},
        {"a section of another name", good + "[Gains]\nChannel1=2000|1|1\n", ", line 6 [Gains]: no section", 1185},
        {"an empty file", "", " is empty", 1185},
        {"no channel at all", "[Calibration]\nOptionalDA=1\n", " holds no channel's calibration", 1185},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string profile = firmwareProfile("none");
        // Inserted after the first line break, which places the key directly under the
        // [Corvanta_Section] header.
        profile.insert(profile.find('\n') + 1, "Data_Base_Dir=" + base.string() + "\n");
        startWith(KRMObject::RealController, profile);
        // Written after the Firmware is built, so the file has to be read by the calibration call
        // and not by the constructor.
        writeFile(base / "calibration.ini", c.text);
        MStatus status;
        EXPECT_EQ(firmware->aioCalibrate(16, 2, &status), 0);
        EXPECT_EQ(status.getNumber(), c.message);
        const std::string told = status.displayText().toUtf8();
        // The expected text continues straight after the file's full path, so each case's words
        // begin with the comma, colon or blank that follows it.
        EXPECT_NE(told.find("Error in reading system calibration file: " + (base / "calibration.ini").string() + c.named),
                  std::string::npos)
            << told;
        // A bad value is found before anything is set, so the count is 0. A missing channel is
        // noticed only when its turn comes: in the case that uses the good text alone, channel 1
        // has been set by then, which gives 1.
        EXPECT_EQ(countPrefix(krm_test::calls(), "AioSetADCal("), c.text == good ? 1 : 0) << "nothing taken";
    }
}

// Switching the screen on twice must keep the same viewer process, and switching it off must end
// the program's hold on it.
TEST_F(FirmwareTest, OneViewerProcessForTwoStarts)
{
    const auto bin = buildBinDir();
    if (!std::filesystem::exists(bin / "quilmex"))
        GTEST_SKIP() << "the message-log viewer is not built at " << bin;
    startWith(KRMObject::ControllerDefSim,
              "[Corvanta_Section]\nBinary_Dir=" + bin.string() + "\n" + firmwareProfile("none").substr(19));
    MStatus status;
    EXPECT_EQ(firmware->setLogFile(1, 0, Text::fromUtf8((dir / "cv.log").string()), &status), 1);
    EXPECT_EQ(firmware->setLogScreen(1, &status), 1) << status.getText();
    const pid_t first = Firmware::logViewerProcessId();
    ASSERT_GT(first, 0);
    EXPECT_EQ(firmware->setLogScreen(1, &status), 1);
    EXPECT_EQ(Firmware::logViewerProcessId(), first);
    // Signal 0 delivers nothing. It only asks whether the process exists.
    EXPECT_EQ(::kill(first, 0), 0) << "the viewer runs";
    // The library is told about both requests, although only the first one starts a process.
    EXPECT_EQ(krm_test::calls("MlScreen"), (std::vector<std::string>{"MlScreen(1)", "MlScreen(1)"}));

    EXPECT_EQ(firmware->setLogScreen(0, &status), 1);
    EXPECT_EQ(Firmware::logViewerProcessId(), 0);
    EXPECT_EQ(firmware->isLogScreenOn(), 0);

    // File logging off keeps the last name for the debug dialog.
    EXPECT_EQ(firmware->setLogFile(0, 0, Text(), &status), 1);
    // Start values that the call has to overwrite, so the 0 checked below cannot be left over.
    int on = -1, mode = -1;
    Text name;
    firmware->getLogFileSettings(&on, &mode, &name);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(name.toUtf8(), (dir / "cv.log").string());
}

// A relative Binary_Dir is taken from the running program's folder (the tests run
// from the build's tests folder, the viewer is built into its bin folder); a viewer
// that cannot start is reported (1188 naming it) and the screen switch stays off.
TEST_F(FirmwareTest, TheViewerIsFoundBesideTheProgramOrItsFailureReported)
{
    if (!std::filesystem::exists(buildBinDir() / "quilmex"))
        GTEST_SKIP() << "the message-log viewer is not built at " << buildBinDir();
    // The first folder leads from the tests folder to bin, the second does not exist, and the
    // third exists but has no viewer in it.
    const struct
    {
        const char* binaryDir;
        bool starts;
    } cases[] = {{"../bin", true}, {"../no-such-bin", false}, {"/", false}};
    for (const auto& c : cases) {
        startWith(KRMObject::ControllerDefSim, std::string("[Corvanta_Section]\nBinary_Dir=") + c.binaryDir + "\n" +
                                                   firmwareProfile("none").substr(19));
        MStatus status;
        EXPECT_EQ(firmware->setLogScreen(1, &status), c.starts ? 1 : 0) << c.binaryDir;
        EXPECT_EQ(firmware->isLogScreenOn(), c.starts ? 1 : 0) << c.binaryDir;
        EXPECT_EQ(Firmware::logViewerProcessId() > 0, c.starts) << c.binaryDir;
        if (!c.starts) {
            EXPECT_EQ(status.getNumber(), 1188) << c.binaryDir;
            EXPECT_NE(status.getText().str().find(u"quilmex"), std::u16string::npos);
            // The library's screen output stays untouched when the viewer did not start.
            EXPECT_TRUE(krm_test::calls("MlScreen").empty());
        }
        // Ends the viewer before the next turn. The process id outlives the Firmware, so a viewer
        // left running would make the failing cases look as if they had started one.
        firmware->setLogScreen(0, &status);
    }
}

// Without a Binary_Dir key the refusal is 1003, unlike the 1188 given for a folder in which the
// viewer cannot be started.
TEST_F(FirmwareTest, AViewerWithoutItsFolderIsRefused)
{
    startWith(KRMObject::ControllerDefSim, firmwareProfile("none"));
    MStatus status;
    EXPECT_EQ(firmware->setLogScreen(1, &status), 0);
    EXPECT_EQ(status.getNumber(), 1003);
    EXPECT_EQ(Firmware::logViewerProcessId(), 0);
    EXPECT_TRUE(krm_test::calls("MlScreen").empty());
}

// Round trip of a Firmware on its own: the log options come from the record, the processor type
// from the station's profile.
TEST_F(FirmwareTest, TheRecordKeepsTheLogOptionsAndNotTheHardware)
{
    startWith(KRMObject::TotalSim, firmwareProfile("none"));
    firmware->logFileOn = 1;
    firmware->logFileMode = 2;
    firmware->logFileName = Text(u"/tmp/cv.log");
    firmware->processorType = 0; // the profile decides this, not the file
    VArchiver out;
    out.openBufferForWrite();
    out.putObject(firmware.get());
    ASSERT_TRUE(out.ok());

    VArchiver in;
    ASSERT_TRUE(in.openBufferForRead(out.buffer()));
    std::unique_ptr<Firmware> read(cvCast<Firmware>(in.getObject()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->logFileOn, 1);
    EXPECT_EQ(read->logFileMode, 2);
    EXPECT_EQ(read->logFileName.toUtf8(), "/tmp/cv.log");
    // The record was written with 0, and the 915 in the profile gives 1.
    EXPECT_EQ(read->processorType, 1);
    EXPECT_TRUE(krm_test::calls("MlFileW").empty()) << "total simulation applies no log option";
    // The record names its System, which the archive read with it.
    System* readOwner = read->getOwner();
    // The Firmware goes first, as in the fixture. Its System came out of the archive with no other
    // owner, so it is deleted by hand through the pointer taken while the Firmware still existed.
    read.reset();
    delete readOwner;
}
