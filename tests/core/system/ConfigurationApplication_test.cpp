// The application object (a new configuration, saving and reading back, failed saves
// and reads) and the program's start-up: the file it opens, the reasons it shows and
// how its run ends.

#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/ProfileKeys.h"
#include "core/system/StartupTimer.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/winsupport/ArgumentSource.h"
#include "platform/winsupport/krmw.h"
#include "platform/winkit/VArchiveWriteFailure.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "tests/core/system/ConfigurationFixture.h"
#include "tests/core/system/SystemFixture.h"
#include "tests/support/ArchiveSurgery.h"

#include <sys/stat.h>

#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

using namespace configtest;

namespace {

// ---- The application object ----

class ApplicationTest : public ConfigurationTest
{
protected:
    void SetUp() override
    {
        ConfigurationTest::SetUp();
        start(KRMObject::TotalSim, profileWith("915", "Standard"));
        system.reset();
        exitCode = -1;
        CorvantaAppClass::setProcessExit([](int code) { exitCode = code; });
        app = std::make_unique<CorvantaAppClass>();
        MStatus status;
        ASSERT_EQ(app->newConfiguration(&status), 1);
    }
    void TearDown() override
    {
        if (app) {
            app->releaseConfiguration();
            app.reset();
        }
        CorvantaAppClass::setProcessExit(nullptr);
        ConfigurationTest::TearDown();
    }
    static Text profileValue(const ProfileKey& key)
    {
        Text value;
        int16_t st = 0;
        ProfileKeys::read(key, value, &st);
        return value;
    }

    static inline int exitCode = -1;
    std::unique_ptr<CorvantaAppClass> app;
};

TEST_F(ApplicationTest, NewConfigurationClearsCurrentFileName)
{
    EXPECT_NE(app->getSystem(), nullptr);
    EXPECT_TRUE(profileValue(ProfileKeys::CurrentFileName).isEmpty());
    EXPECT_NE(app->getViews(), nullptr);
}

TEST_F(ApplicationTest, SaveAndReadBackWithFullAndModelOnlyFiles)
{
    for (bool modelOnly : {false, true}) {
        SCOPED_TRACE(modelOnly ? "model only" : "full");
        const std::string file = (dir / (modelOnly ? "model.cvc" : "full.cvc")).string();
        VArchiver out;
        ASSERT_TRUE(out.openForWrite(VPathString::fromUtf8(file)));
        MStatus status;
        ASSERT_EQ(modelOnly ? app->writeModelOnly(out, &status) : app->writeConfiguration(out, &status), 1) << status.displayText().toUtf8();
        EXPECT_EQ(profileValue(ProfileKeys::CurrentFileName).toUtf8(), file);
        System* before = app->getSystem();
        const short inputs = before->numHardwareInputs;
        ASSERT_EQ(app->restoreApplication(Text::fromUtf8(file), &status), 1) << status.displayText().toUtf8();
        runFor(std::chrono::milliseconds(50)); // the replaced configuration is released
        ASSERT_NE(app->getSystem(), nullptr);
        EXPECT_NE(app->getSystem(), before);
        EXPECT_EQ(app->getSystem()->numHardwareInputs, inputs);
        EXPECT_EQ(app->getViews()->getCaption().toUtf8(),
                  Text::resource(2000).toUtf8() + " - " + (modelOnly ? "model.cvc" : "full.cvc"));
    }
}

TEST_F(ApplicationTest, FailedSaveIsReportedAndChangesNoName)
{
    // A folder that does not exist: the write fails whoever runs it.
    const std::filesystem::path file = dir / "no-such-folder" / "lost.cvc";
    MStatus status;
    EXPECT_EQ(app->archiveApplication(Text::fromUtf8(file.string()), &status), 0);
    EXPECT_FALSE(status.isOk());
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(profileValue(ProfileKeys::CurrentFileName).isEmpty());
    EXPECT_TRUE(app->getFileName().isEmpty());
}

TEST_F(ApplicationTest, FailedSaveKeepsTheOldFile)
{
    const std::filesystem::path file = dir / "kept.cvc";
    writeFile(file, "old contents");
    auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto before = entries();
    // The disk fills at once, half way, or just before the last byte.
    for (std::size_t room : {std::size_t(0), std::size_t(2048), std::size_t(-1)}) {
        SCOPED_TRACE(room);
        std::optional<VArchiveWriteFailure> full;
        {
            // The stream's size, to stop one byte short of it.
            VArchiver probe;
            probe.openBufferForWrite();
            MStatus ignored;
            app->writeConfiguration(probe, &ignored);
            full.emplace(room == std::size_t(-1) ? probe.buffer().size() - 1 : room);
        }
        MStatus status;
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8(file.string()), &status), 0);
        EXPECT_FALSE(status.isOk());
        EXPECT_NE(status.getText().toUtf8().find("No space left on device"), std::string::npos)
            << status.getText().toUtf8();
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, "old contents");
        EXPECT_EQ(entries(), before) << "no partial file is left beside it";
        EXPECT_TRUE(profileValue(ProfileKeys::CurrentFileName).isEmpty());
    }
    // With room again the same save goes through.
    MStatus status;
    EXPECT_EQ(app->archiveApplication(Text::fromUtf8(file.string()), &status), 1) << status.getText().toUtf8();
}

TEST_F(ApplicationTest, FailedReadKeepsAndReattachesTheConfigurationOnScreen)
{
    const std::string file = (dir / "other.cvc").string();
    {
        // A file written in another language setting.
        app->getSystem()->programLanguage = Text(u"Japan");
        VArchiver out;
        ASSERT_TRUE(out.openForWrite(VPathString::fromUtf8(file)));
        MStatus status;
        ASSERT_EQ(app->writeConfiguration(out, &status), 1);
        app->getSystem()->programLanguage = Text(u"English");
    }
    System* kept = app->getSystem();
    MStatus status;
    EXPECT_EQ(app->restoreApplication(Text::fromUtf8(file), &status), 0);
    EXPECT_EQ(status.getNumber(), 1350);
    EXPECT_EQ(app->getSystem(), kept);
    EXPECT_EQ(kept->windowUpdatesEnabled, 1);
    // Re-attached: a lost link reaches the application again.
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Lost communication to the Corvanta controller box");
    kept->setControllerLost(1);
    EXPECT_EQ(exitCode, 1);
    EXPECT_TRUE(profileValue(ProfileKeys::DefaultUsername).isEmpty());
}

TEST_F(ApplicationTest, NotAConfigurationFileIsAFormatError)
{
    const std::filesystem::path file = dir / "text.cvc";
    VArchiver out;
    ASSERT_TRUE(out.openForWrite(VPathString::fromUtf8(file.string())));
    Text wrong(u"something else");
    out.putObject(&wrong);
    ASSERT_TRUE(out.close());
    System* kept = app->getSystem();
    MStatus status;
    EXPECT_EQ(app->restoreApplication(Text::fromUtf8(file.string()), &status), 0);
    EXPECT_EQ(status.getNumber(), 1320);
    EXPECT_EQ(app->getSystem(), kept);
}

TEST_F(ConfigurationTest, ReplacedConfigurationLeavesTheControllerToItsSuccessor)
{
    start(KRMObject::RealController, profileWith("915", "Standard", 2, "Real"));
    system.reset();
    CorvantaAppClass app;
    MStatus status;
    ASSERT_EQ(app.newConfiguration(&status), 1) << status.displayText().toUtf8();
    const std::string file = (dir / "real.cvc").string();
    ASSERT_EQ(app.archiveApplication(Text::fromUtf8(file), &status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(app.restoreApplication(Text::fromUtf8(file), &status), 1) << status.displayText().toUtf8();
    krm_test::clearJournal();
    runFor(std::chrono::milliseconds(50)); // the replaced configuration is released
    EXPECT_TRUE(krm_test::calls("HioHydOff").empty());
    EXPECT_TRUE(krm_test::calls("RtcSetRate").empty());
    EXPECT_TRUE(krm_test::calls("CdClose").empty());
    krm_test::clearJournal();
    app.releaseConfiguration();
    EXPECT_FALSE(krm_test::calls("HioHydOff").empty()); // the configuration on screen does, at the end
}

// A new configuration made over one on screen releases that one: its event thread
// ends with it, not at the process's exit.
TEST_F(ConfigurationTest, ANewConfigurationOverOneOnScreenReleasesIt)
{
    start(KRMObject::RealController, profileWith("915", "Standard", 2, "Real"));
    system.reset();
    CorvantaAppClass app;
    MStatus status;
    ASSERT_EQ(app.newConfiguration(&status), 1) << status.displayText().toUtf8();
    // A watcher of the first configuration's release (its setup-change callbacks fire
    // once when it is being deleted).
    struct Watcher
    {
        bool released = false;
        int changed(Parameter& changed, MStatus*)
        {
            released = released || changed.isDeleting();
            return 1;
        }
    } watcher;
    System* first = app.getSystem();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->dispatch && first->dispatch->isEventThreadRunning());
    first->conSetupChangeCB(&watcher, &Watcher::changed);
    ASSERT_EQ(app.newConfiguration(&status), 1) << status.displayText().toUtf8();
    EXPECT_NE(app.getSystem(), first);
    EXPECT_TRUE(runUntil([&] { return watcher.released; })) << "the replaced configuration is released";
    if (!watcher.released)
        first->disconSetupChangeCB(&watcher, &Watcher::changed);
    app.releaseConfiguration();
}

TEST_F(ConfigurationTest, AFailedReadOnTheControllerPutsBackTheClockItShowsAndNamesTheFailingCall)
{
    start(KRMObject::RealController, profileWith("915", "Standard", 2, "Real"));
    system.reset();
    CorvantaAppClass app;
    MStatus status;
    ASSERT_EQ(app.newConfiguration(&status), 1) << status.displayText().toUtf8();
    const std::filesystem::path file = dir / "real.cvc";
    ASSERT_EQ(app.archiveApplication(Text::fromUtf8(file.string()), &status), 1) << status.displayText().toUtf8();
    std::ifstream in(file, std::ios::binary);
    const std::string sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last marker damaged, the file's checksum mended: the read fails after the
    // file's configuration has set up the controller.
    std::string damagedMarker = sound;
    const std::u16string marker = u"done writing data";
    const auto at = damagedMarker.rfind(std::string(reinterpret_cast<const char*>(marker.data()), marker.size() * 2));
    ASSERT_NE(at, std::string::npos);
    damagedMarker[at] = 'X';
    damagedMarker = ArchiveSurgery::resealed(damagedMarker);
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* failingCall;
        std::u16string refusal;
    } cases[] = {
        {"a damaged marker", damagedMarker, nullptr, u"error retrieving lpstiffness data"},
        // Before: "Error in setting update rate - Error# 0", the status of the call
        // that put the clock back.
        {"a failed rate check", sound, "AioGetMaxProcessRate", u"Error in setting update rate - Error# 1077"},
    };
    const float shown = app.getSystem()->currentRate;
    ASSERT_GT(shown, 200.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "case.cvc", c.bytes);
        if (c.failingCall)
            krm_test::injectStatus(c.failingCall, 1077);
        // Before: a box asked to save and open again a configuration that may never
        // have been saved; now the configuration on screen is set up on the controller
        // again at once, and nothing more is said than the refusal.
        ScriptedOperator op;
        MStatus refused;
        EXPECT_EQ(app.restoreApplication(Text::fromUtf8((dir / "case.cvc").string()), &refused), 0);
        // The refusal, and the file it is about.
        EXPECT_EQ(refused.getText().str(), c.refusal + u"\n\n" + Text::fromUtf8((dir / "case.cvc").string()).str());
        EXPECT_TRUE(op.messages().empty());
        runFor(std::chrono::milliseconds(50));
        System* onScreen = app.getSystem();
        ASSERT_NE(onScreen, nullptr);
        EXPECT_EQ(app.getFileName().str(), Text::fromUtf8(file.string()).str()) << "the file on screen stays named";
        // Before: the controller ran at 200 Hz while the configuration showed its rate.
        int32_t clock = 0;
        int16_t st = 0;
        RtcGetRate(&clock, &st);
        EXPECT_EQ(clock, static_cast<int32_t>(onScreen->currentRate));
        EXPECT_EQ(onScreen->updateRate.getValue(), onScreen->currentRate);
        EXPECT_EQ(onScreen->currentRate, shown);
    }
    app.releaseConfiguration();
}

// ---- Start-up ----

TEST_F(ConfigurationTest, ObjectManagerNodeIsCutAndAlreadyStartedIsReported)
{
    const std::string longNode(250, 'n');
    ::setenv("OMNODE", longNode.c_str(), 1);
    Text node;
    ASSERT_TRUE(startup::objectManagerNode(node));
    EXPECT_EQ(node.length(), 200);
    ::unsetenv("OMNODE");
    EXPECT_FALSE(startup::objectManagerNode(node));

    struct Case
    {
        int16_t injected;
        long message;
    } cases[] = {{0, 0}, {1004, 1010}, {7, 1190}};
    for (const Case& c : cases) {
        krm_test::reset();
        if (c.injected)
            krm_test::injectStatus("MciCorvantaInitW", c.injected);
        MStatus status;
        EXPECT_EQ(startup::openObjectManagerLink(&status), c.injected ? 0 : 1);
        EXPECT_EQ(status.getNumber(), c.message);
        if (!c.injected)
            MciClose();
    }
}

TEST_F(ApplicationTest, StartupWithMissingFileBuildsANewConfigurationAndHandsOver)
{
    // Release the fixture's configuration: the timer makes its own.
    app->releaseConfiguration();
    app.reset();
    app = std::make_unique<CorvantaAppClass>();
    startup::setApplication(app.get());
    const std::u16string missing = Text::fromUtf8((dir / "missing.cvc").string()).str();
    std::u16string program = u"corvanta";
    char16_t* words[] = {program.data(), const_cast<char16_t*>(missing.c_str())};
    startup::setArguments(2, words);
    startup::setLogin(Text(u"operator"), Text());
    ScriptedOperator scripted;
    // It says why: the file is not there.
    scripted.expect(MessageAnswer::Ok, u"Error Opening File: No such file or directory");
    StartupTimer timer;
    EXPECT_TRUE(runUntil([&] { return app->getSystem() != nullptr; }));
    // The missing file's message was shown (the script expects it); the new
    // configuration cleared the status.
    EXPECT_TRUE(startup::status().isOk());
    EXPECT_EQ(profileValue(ProfileKeys::DefaultUsername).str(), u"operator");
    startup::writeHandOver(Text(), Text());
    EXPECT_TRUE(profileValue(ProfileKeys::DefaultUsername).isEmpty());
    startup::setApplication(nullptr);
    startup::setArguments(0, nullptr);
}

TEST_F(ApplicationTest, StartupWithAFileThatCannotBeOpenedShowsWhyAndBuildsANewConfiguration)
{
    // Before: the message, then the program ended and the operator could not start.
    const std::filesystem::path damaged = dir / "damaged.cvc";
    writeFile(damaged, "CVARCHIV\x01\x00\x00\x00L\xff\xff\xff\x7f and no configuration");
    const std::filesystem::path fifo = dir / "pipe.cvc";
    ASSERT_EQ(::mkfifo(fifo.string().c_str(), 0600), 0);
    struct Case
    {
        std::filesystem::path file;
        const char16_t* shown;
    } cases[] = {{damaged, u"File format error"}, {fifo, u"regular files"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        app->releaseConfiguration();
        app.reset();
        app = std::make_unique<CorvantaAppClass>();
        startup::setApplication(app.get());
        const std::u16string path = Text::fromUtf8(c.file.string()).str();
        std::u16string program = u"corvanta";
        char16_t* words[] = {program.data(), const_cast<char16_t*>(path.c_str())};
        startup::setArguments(2, words);
        startup::setLogin(Text(u"operator"), Text());
        ScriptedOperator scripted;
        scripted.expect(MessageAnswer::Ok, c.shown);
        StartupTimer timer;
        EXPECT_TRUE(runUntil([&] { return app->getSystem() != nullptr; }));
        EXPECT_TRUE(startup::status().isOk());
        EXPECT_EQ(startup::exitCode(), 0);
        EXPECT_EQ(profileValue(ProfileKeys::DefaultUsername).str(), u"operator");
    }
    startup::writeHandOver(Text(), Text());
    startup::setApplication(nullptr);
    startup::setArguments(0, nullptr);
}

// The operator's default configuration (the one the profile's configuration folder
// holds for the login's user) damaged in every way a disk or a crash leaves one: the
// program starts on a new configuration, and the box says which file and why.
TEST_F(ApplicationTest, StartupWithADamagedDefaultConfigurationShowsWhyAndStartsOnANewOne)
{
    const std::filesystem::path users = dir / "config" / "users";
    std::filesystem::create_directories(users);
    const std::filesystem::path own = users / "operator.cvc";
    // A whole file of this program, for the damage to start from.
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8((dir / "whole.cvc").string()), &status), 1);
    std::ifstream in(dir / "whole.cvc", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case
    {
        const char* what;
        std::string bytes;
        const char16_t* shown;
    } cases[] = {
        {"empty", "", u"File format error"},
        {"cut short", whole.substr(0, whole.size() / 2), u"File format error"},
        {"a save torn by a crash", whole.substr(0, whole.size() - 40) + "tail of the file it wrote over", u"File format error"},
        {"not an archive", "[Corvanta]\nthis is no configuration\n", u"File format error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(own, c.bytes);
        app->releaseConfiguration();
        app.reset();
        app = std::make_unique<CorvantaAppClass>();
        startup::setApplication(app.get());
        std::u16string program = u"corvanta";
        char16_t* words[] = {program.data()};
        startup::setArguments(1, words);
        startup::setLogin(Text(u"operator"), Text());
        ScriptedOperator scripted;
        scripted.expect(MessageAnswer::Ok, c.shown);
        StartupTimer timer;
        EXPECT_TRUE(runUntil([&] { return app->getSystem() != nullptr; }));
        ASSERT_EQ(scripted.messages().size(), 1u);
        EXPECT_NE(scripted.messages()[0].text.str().find(Text::fromUtf8(own.string()).str()), std::u16string::npos)
            << scripted.messages()[0].text.toUtf8();
        EXPECT_TRUE(startup::status().isOk());
        EXPECT_EQ(startup::exitCode(), 0);
        EXPECT_TRUE(profileValue(ProfileKeys::CurrentFileName).isEmpty()) << "a new configuration";
    }
    startup::writeHandOver(Text(), Text());
    startup::setApplication(nullptr);
    startup::setArguments(0, nullptr);
}

// A station whose sensor database is missing, a folder or a pipe starts (with no sensors
// to assign) and says why in the message log, naming the file; it does not start silently.
TEST_F(ApplicationTest, AStartWithNoUsableSensorDatabaseSaysWhyInTheMessageLog)
{
    const std::filesystem::path data = dir / "station-data";
    const std::filesystem::path file = data / "sensors.ini";
    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"missing", [] {}, "does not exist"},
        {"a folder", [&] { std::filesystem::create_directories(file); }, "is not a regular file"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        c.make();
        krm_test::setDataDir(data);
        app->releaseConfiguration();
        app.reset();
        app = std::make_unique<CorvantaAppClass>();
        startup::setApplication(app.get());
        std::u16string program = u"corvanta";
        char16_t* words[] = {program.data()};
        startup::setArguments(1, words);
        startup::setLogin(Text(u"operator"), Text());
        {
            StartupTimer timer;
            EXPECT_TRUE(runUntil([&] { return app->getSystem() != nullptr; }));
        }
        std::string logged;
        for (const std::string& line : krm_test::logLines())
            logged += line + "\n";
        EXPECT_NE(logged.find("Sensor database: " + file.string() + " " + c.why), std::string::npos) << logged;
    }
    krm_test::setDataDir(krm_test::shippedDataDir());
    startup::writeHandOver(Text(), Text());
    startup::setApplication(nullptr);
    startup::setArguments(0, nullptr);
}

// A unit set whose name the profile holds too long stops the start-up with message
// 1005 naming the profile's line and key: the operator is not put on another set.
TEST_F(ApplicationTest, AUnitSetNameTooLongStopsTheStartWithItsPlace)
{
    writeFile(dir / "corvanta.ini", profileWith("915", "Standard") + "[Unit_Set_Section]\nGlobal_Unit_Set=" +
                                        std::string(300, 'x') + "\noperator=" + std::string(300, 'y') + "\n");
    for (const char16_t* user : {u"", u"operator"}) {
        MStatus status;
        EXPECT_EQ(startup::selectUnitSet(Text(user), &status), 0);
        EXPECT_EQ(status.getNumber(), 1005);
        const std::string told = status.displayText().toUtf8();
        EXPECT_NE(told.find("Could not initialize unit table: " + (dir / "corvanta.ini").string() + ", line "),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find(*user ? "] operator: " : "] Global_Unit_Set: "), std::string::npos) << told;
    }
}

// A unit set the program does not have stops the start-up with message 1005 naming the
// profile's line and key, the set named and the sets there are; an operator's own set
// of no such name falls back to the global one, so it is the global key that is named.
TEST_F(ApplicationTest, AUnitSetOfNoSuchNameIsToldWithItsKeyAndTheSetsThereAre)
{
    writeFile(dir / "corvanta.ini",
              profileWith("915", "Standard") + "[Unit_Set_Section]\nGlobal_Unit_Set=Imperial\noperator=Metric\n");
    for (const char16_t* user : {u"", u"operator"}) {
        SCOPED_TRACE(Text(user).toUtf8());
        MStatus status;
        EXPECT_EQ(startup::selectUnitSet(Text(user), &status), 0);
        EXPECT_EQ(status.getNumber(), 1005);
        const std::string told = status.displayText().toUtf8();
        EXPECT_NE(told.find("Could not initialize unit table: " + (dir / "corvanta.ini").string() + ", line "),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("] Global_Unit_Set: there is no unit set named \"Imperial\"; the unit sets are SI, English."),
                  std::string::npos)
            << told;
    }
}

TEST_F(ApplicationTest, StartupThatCannotBuildAConfigurationEndsWithAFailureCode)
{
    app->releaseConfiguration();
    app.reset();
    app = std::make_unique<CorvantaAppClass>();
    startup::setApplication(app.get());
    // No firmware files in the profile: the new configuration cannot be built.
    writeFile(dir / "corvanta.ini", "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\nProcessor=915\n"
                                    "[Control_Channel_Section]\nNumber_of_Channels=2\n");
    std::u16string program = u"corvanta";
    char16_t* words[] = {program.data()};
    startup::setArguments(1, words);
    ScriptedOperator scripted;
    scripted.expect(MessageAnswer::Ok, u"firmware files");
    StartupTimer timer;
    EXPECT_TRUE(runUntil([&] { return !startup::status().isOk(); }));
    EXPECT_EQ(app->getSystem(), nullptr);
    // Before: the process ended with 0.
    EXPECT_EQ(startup::exitCode(), 1);
    startup::setApplication(nullptr);
    startup::setArguments(0, nullptr);
}

// A file whose name is not UTF-8 (written on a system set to another encoding) opens
// from the command line under the very name the command line gave.
TEST_F(ApplicationTest, AFileWhoseNameIsNotUtf8OpensFromTheCommandLine)
{
    const std::string name = (dir / "station-caf\xe9-\xff.cvc").string();
    winsupport::setCommandLine(std::vector<std::string>{"corvanta", name});
    int16_t count = 0;
    char16_t** words = GetArguments(&count);
    ASSERT_EQ(count, 2);
    MStatus saved;
    ASSERT_EQ(app->archiveApplication(Text(words[1]), &saved), 1) << saved.getText().toUtf8();
    ASSERT_TRUE(std::filesystem::exists(name)) << "saved under another name";
    app->releaseConfiguration();
    app.reset();
    app = std::make_unique<CorvantaAppClass>();
    startup::setApplication(app.get());
    startup::setArguments(count, words);
    startup::setLogin(Text(u"operator"), Text());
    ScriptedOperator scripted;
    StartupTimer timer;
    EXPECT_TRUE(runUntil([&] { return app->getSystem() != nullptr; }));
    EXPECT_TRUE(scripted.messages().empty()) << scripted.messages().front().text.toUtf8();
    EXPECT_FALSE(profileValue(ProfileKeys::CurrentFileName).isEmpty()) << "a new configuration, not the file";
    startup::writeHandOver(Text(), Text());
    startup::setApplication(nullptr);
    startup::setArguments(0, nullptr);
    FreeArguments(count, words);
    winsupport::setCommandLine(std::nullopt);
}

// A station that cannot be set up refuses the file named on the command line and
// then the new configuration for one reason: the operator reads it once.
TEST_F(ApplicationTest, AStartUpErrorIsShownOnce)
{
    const std::filesystem::path file = dir / "station.cvc";
    MStatus saved;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(file.string()), &saved), 1) << saved.getText().toUtf8();
    app->releaseConfiguration();
    app.reset();
    app = std::make_unique<CorvantaAppClass>();
    startup::setApplication(app.get());
    // The same station without its firmware files.
    {
        std::ifstream in(dir / "corvanta.ini");
        std::string line, kept;
        while (std::getline(in, line))
            if (line.rfind("Corvanta_", 0) != 0)
                kept += line + "\n";
        writeFile(dir / "corvanta.ini", kept);
    }
    const std::u16string path = Text::fromUtf8(file.string()).str();
    std::u16string program = u"corvanta";
    char16_t* words[] = {program.data(), const_cast<char16_t*>(path.c_str())};
    startup::setArguments(2, words);
    startup::setLogin(Text(u"operator"), Text());
    ScriptedOperator scripted;
    scripted.expect(MessageAnswer::Ok, u"firmware files");
    StartupTimer timer;
    EXPECT_TRUE(runUntil([&] { return !scripted.messages().empty(); }));
    EXPECT_EQ(startup::exitCode(), 1);
    EXPECT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(app->getSystem(), nullptr);
    startup::setApplication(nullptr);
    startup::setArguments(0, nullptr);
}

} // namespace

// The program's body as main runs it: a start that cannot build its configuration
// ends as a failure; a normal run as a success.
TEST_F(ConfigurationTest, TheRunEndsAsAFailureWhenStartUpStops)
{
    winsupport::setCommandLine(std::vector<std::string>{"corvanta"});
    struct Case
    {
        int channels;
        int result;
    };
    for (const Case c : {Case{5, 0}, Case{2, 1}}) {
        SCOPED_TRACE(c.channels);
        start(KRMObject::TotalSim, profileWith("915", "Standard", c.channels));
        system.reset();
        ScriptedOperator scripted;
        if (c.result == 0)
            scripted.expect(MessageAnswer::Ok, u"Number_of_Channels = \"5\" is not a whole number from 0 to 4");
        // A run that comes up is ended by the operator once its configuration is there.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            CorvantaAppClass* app = startup::application();
            if (app && app->getSystem())
                app->systemShutdown();
        });
        closer.start(20);
        EXPECT_EQ(startup::runProgram(), c.result);
        EXPECT_EQ(startup::application(), nullptr);
    }
    winsupport::setCommandLine(std::nullopt);
}
