// Building, writing, reading and checking a configuration, with stand-ins for the
// slot holders and fixed objects of the model subsystems.

#include "core/objects/HardwareSlot.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/LoadPathStiffness.h"
#include "core/objects/SysPlusGenList.h"
#include "core/objects/ValidGenList.h"
#include "core/objects/ValidPlusGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/objects/MutexGenList.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/CtrlerVGenList.h"
#include "core/objects/MeterVTGenList.h"
#include "core/objects/OrdSysGenList.h"
#include "core/objects/PaneVTGenList.h"
#include "core/objects/SysGenList.h"
#include "platform/controller/krm.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/Firmware.h"
#include "core/system/InitWindow.h"
#include "core/system/ProfileKeys.h"
#include "core/system/StartupTimer.h"
#include "core/system/SystemParts.h"
#include "platform/winsupport/ArgumentSource.h"
#include "platform/winsupport/krmw.h"
#include "platform/winkit/VArchiveWriteFailure.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "tests/core/system/SystemFixture.h"
#include "tests/support/ArchiveSurgery.h"

#include <sys/stat.h>

#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

using sysdoubles::Held;
using sysdoubles::Holder;

} // namespace

// A slot holder that keeps its held object in its record, as the real holders do.
class RecordHolder : public KRMSysObject, public SlotHolder
{
    CV_CLASS(RecordHolder)
public:
    RecordHolder() = default;
    explicit RecordHolder(sysdoubles::Held* held) : held_(held) {}
    ~RecordHolder() override
    {
        setDeletingFlag();
        delete held_;
    }
    KRMSysObject* getHeldObject() const override { return held_; }
    void putTo(VArchiver& archiver) override
    {
        KRMSysObject::putTo(archiver);
        archiver.putObject(held_);
    }
    void getFrom(VArchiver& archiver) override
    {
        KRMSysObject::getFrom(archiver);
        held_ = cvCast<sysdoubles::Held>(archiver.getObject());
    }

private:
    sysdoubles::Held* held_ = nullptr;
};
CV_REGISTER(RecordHolder, KRMSysObject)

namespace {

KRMSysObject* holder(System* system, short n, const char16_t* prefix)
{
    const Text name = Text(prefix) + Text(u" ") + Text::number(long(n));
    return new RecordHolder(new Held(system, n, name, name));
}

KRMValidObject* named(System* system, short n, const Text& name)
{
    return new Held(system, n, name, name);
}

// Stand-ins for every kind the System builds.
void installParts()
{
    SystemParts& p = SystemParts::get();
    p.constantHolder = [](System* s, short n) { return holder(s, n, u"Constant"); };
    p.actionHolder = [](System* s, int, short n) { return holder(s, n, u"Action"); };
    p.undefinedSignal = [](System* s, const Text& name) { return named(s, -1, name); };
    p.undefinedInputSignal = [](System* s) { return named(s, -1, Text(u"Undefined")); };
    p.timeSignal = [](System* s) { return named(s, 0, Text(u"Time")); };
    p.inputHolder = [](System* s, short n) { return holder(s, n, u"Input"); };
    p.outputHolder = [](System* s, short n) { return holder(s, n, u"Output"); };
    p.channelHolder = [](System* s, int, short n) { return holder(s, n, u"Channel"); };
    p.pane = [](System* s, short n) { return named(s, n, Text(u"Pane ") + Text::number(long(n))); };
    p.paneLine = [](System* s, const Text& name, const Text*) { return named(s, 0, name); };
    p.meterHolder = [](System* s, short n) { return holder(s, n, u"Meter"); };
    p.scope = [](System* s, short n) { return named(s, n, Text(u"Scope ") + Text::number(long(n))); };
    p.shiftInputNumber = nullptr;
}

std::vector<std::u16string> names(const GenList* list)
{
    std::vector<std::u16string> out;
    for (int i = 0; list && i < list->getCount(); ++i)
        out.push_back(list->getItemNameAt(i).str());
    return out;
}

std::string profileWith(const std::string& processor, const std::string& aio, int channels = 2,
                        const std::string& mode = "Total_Sim")
{
    return "[Corvanta_Section]\nProgram_Run_Mode=" + mode + "\nVersion_Num=4.0\nProcessor=" + processor +
           "\nAio_Type=" + aio +
           "\nCorvanta_Reset=$(CORVANTA_DATA)/firmware/corvreset.btl\n"
           "Corvanta_C04=$(CORVANTA_DATA)/firmware/corv915.c04\n"
           "Corvanta_Ext_C04=$(CORVANTA_DATA)/firmware/corv915.c04\nCorvanta_Skip3=none\n"
           "Corvanta_915_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
           "Corvanta_910_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
           "Corvanta_Ext_BTL=$(CORVANTA_DATA)/firmware/corv915.btl\n"
           "[Control_Channel_Section]\nNumber_of_Channels=" +
           std::to_string(channels) +
           "\n[Accel_Comp_Section]\nEnabled=0\n[Hydraulic_Section]\nFrame_Type=\nPump_Type=1\n"
           "[KrmWin_Section]\nLanguage=English\n";
}

class ConfigurationTest : public SystemTest
{
protected:
    void SetUp() override
    {
        installParts();
        SystemTest::SetUp();
    }
    void TearDown() override
    {
        SystemParts::get() = SystemParts();
        SystemTest::TearDown();
    }

    // A new configuration on the profile's hardware.
    std::unique_ptr<System> build(const std::string& profile, int runMode = KRMObject::TotalSim)
    {
        start(runMode, profile);
        system.reset();
        auto made = std::make_unique<System>();
        MStatus status;
        EXPECT_EQ(made->initNewSystem(&status), 1) << status.displayText().toUtf8();
        return made;
    }

    // Writes `s` into a memory stream and reads it back as a new System.
    static std::string write(System& s)
    {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(&s);
        EXPECT_TRUE(out.ok());
        return out.buffer();
    }
    static std::unique_ptr<System> read(const std::string& bytes)
    {
        VArchiver in;
        EXPECT_TRUE(in.openBufferForRead(bytes));
        return std::unique_ptr<System>(cvCast<System>(in.getObject()));
    }
};

TEST_F(ConfigurationTest, NewConfigurationCountsFollowTheBoard)
{
    struct Case
    {
        const char* processor;
        const char* aio;
        short inputs, calculated, constants;
        float rate;
    } cases[] = {
        {"915", "Standard", 14, 8, 16, 5000.0f},
        {"915", "Extended", 30, 8, 16, 3001.0f},
        {"910", "Standard", 14, 0, 0, 5000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.processor) + " " + c.aio);
        auto s = build(profileWith(c.processor, c.aio));
        EXPECT_EQ(s->numHardwareInputs, c.inputs);
        EXPECT_EQ(s->numCalculatedInputs, c.calculated);
        EXPECT_EQ(s->numCalculatedConstants, c.constants);
        EXPECT_EQ(s->inputHardwareList->getCount(), c.inputs + c.calculated);
        EXPECT_EQ(s->constantHardwareList->getCount(), c.constants);
        EXPECT_FLOAT_EQ(s->currentRate, c.rate);
        EXPECT_FLOAT_EQ(s->updateRate.getValue(), c.rate);
        EXPECT_FLOAT_EQ(s->maxRateRange.getMaximum(), c.rate);
        EXPECT_EQ(s->channelHardwareList->getCount(), 2);
        EXPECT_EQ(s->actionHardwareList->getCount(), 10);
        EXPECT_EQ(s->outputHardwareList->getCount(), 6);
        EXPECT_EQ(s->meterHardwareList->getCount(), 4);
        EXPECT_EQ(s->scopeList->getCount(), 1);
        EXPECT_FALSE(s->initWindow->isShown());
    }
}

TEST_F(ConfigurationTest, NewConfigurationNamesListsAndFixedObjects)
{
    auto s = build(profileWith("915", "Standard"));
    EXPECT_EQ(s->inputHardwareList->getParmName().str(), u"Input Signal Hardware List");
    EXPECT_EQ(s->constantUserList->getParmName().str(), u"Calculated Constant User List");
    EXPECT_EQ(s->signalPlusUndefinedList->getParmName().str(), u"Signal Valid Plus Undefined");
    EXPECT_EQ(s->paneDisplayList->getParmName().str(), u"Pane Possible Display List");
    EXPECT_EQ(s->scopeValidList->getParmName().str(), u"Scope Valid List");
    EXPECT_EQ(names(s->inputHardwareList).front(), u"Input 1");
    EXPECT_FALSE(s->inputHardwareList->isCaseSensitive());
    EXPECT_EQ(names(s->paneLinesList),
              (std::vector<std::u16string>{u"Input Signal Header", u"Control Channel Header", u"Blank 1", u"Blank 2",
                                           u"Blank 3", u"Blank 4", u"Blank 5"}));
    ASSERT_NE(s->disconnectSlot, nullptr);
    EXPECT_EQ(s->analogOutputList->getPlusObject(), s->disconnectSlot);
    EXPECT_EQ(s->inputPlusTimeList->getPlusObject(), s->timeSignal);
    EXPECT_EQ(s->signalPlusUndefinedList->getPlusObject(), s->undefinedSignal);
    EXPECT_EQ(s->fixedAction2,
              dynamic_cast<RecordHolder*>(s->actionHardwareList->getItemAt(2))->getHeldObject());
    EXPECT_EQ(s->applyMaxRate.getParmName(), Text::resource(2054));
}

TEST_F(ConfigurationTest, RealControllerBuildCalibratesAndShutsDownInReverse)
{
    auto s = build(profileWith("915", "Standard", 2, "Real"), KRMObject::RealController);
    EXPECT_FALSE(krm_test::calls("Aio").empty());
    krm_test::clearJournal();
    s.reset();
    const auto calls = krm_test::calls();
    auto at = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        return -1L;
    };
    ASSERT_GE(at("HioHydOff"), 0);
    ASSERT_GE(at("RtcSetRate(200"), 0);
    EXPECT_LT(at("HioHydOff"), at("RtcSetRate"));
}

TEST_F(ConfigurationTest, HalfBuiltSystemShutsDown)
{
    start(KRMObject::TotalSim, profileWith("915", "Standard"));
    system.reset();
    krm_test::injectStatus("CdCorvantaInitW", 5, true);
    // Total simulation makes no link: fail the firmware by its files instead.
    start(KRMObject::TotalSim,
          "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n[Control_Channel_Section]\nNumber_of_Channels=2\n");
    system.reset();
    auto s = std::make_unique<System>();
    MStatus status;
    EXPECT_EQ(s->initNewSystem(&status), 0);
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(s->inputHardwareList->getCount(), 0);
    EXPECT_FALSE(s->initWindow->isShown());
    s.reset(); // releases what exists, nothing more
}

TEST_F(ConfigurationTest, RecordRoundTripKeepsCountsRatesAndLists)
{
    auto s = build(profileWith("915", "Extended"));
    s->maxRate.setValue(2500.0f);
    s->updateRate.setValue(2000.0f);
    const std::string bytes = write(*s);
    auto back = read(bytes);
    ASSERT_NE(back, nullptr);
    MStatus status;
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();
    EXPECT_TRUE(s->KRMObject::isEqual(back.get()));
    EXPECT_TRUE(s->updateRate.isEqual(&back->updateRate));
    EXPECT_TRUE(s->maxRate.isEqual(&back->maxRate));
    EXPECT_TRUE(s->updateRateRange.isEqual(&back->updateRateRange));
    EXPECT_TRUE(s->maxRateRange.isEqual(&back->maxRateRange));
    EXPECT_TRUE(s->applyMaxRate.isEqual(&back->applyMaxRate));
    EXPECT_TRUE(s->runStateChoices.isEqual(&back->runStateChoices));
    EXPECT_TRUE(s->hpsStateChoices.isEqual(&back->hpsStateChoices));
    EXPECT_TRUE(s->faultList.isEqual(&back->faultList));
    EXPECT_TRUE(s->isEqual(back.get()));
    EXPECT_EQ(back->numHardwareInputs, 30);
    EXPECT_FLOAT_EQ(back->currentRate, 2000.0f);
    EXPECT_EQ(names(back->inputHardwareList), names(s->inputHardwareList));
    EXPECT_EQ(names(back->paneLinesList), names(s->paneLinesList));
    EXPECT_EQ(names(back->constantHardwareList), names(s->constantHardwareList));
    ASSERT_NE(back->loadPathStiffness, nullptr);
    ASSERT_NE(back->fixedAction2, nullptr);
    EXPECT_EQ(back->fixedAction2,
              dynamic_cast<RecordHolder*>(back->actionHardwareList->getItemAt(2))->getHeldObject());
    EXPECT_FALSE(back->initWindow->isShown());
    EXPECT_EQ(s->windowUpdatesEnabled, 1); // the writer put polling back
}

TEST_F(ConfigurationTest, DamagedMarkerNamesTheSectionBeforeIt)
{
    struct Case
    {
        std::u16string marker;
        const char16_t* error;
    } cases[] = {
        {u"putting out constant data", u"error retrieving system data"},
        {u"putting out meter data", u"error retrieving pane data"},
        {u"done writing data", u"error retrieving lpstiffness data"},
    };
    auto s = build(profileWith("915", "Standard"));
    const std::string bytes = write(*s);
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.marker).toUtf8());
        std::string damaged = bytes;
        // Same length, so the stream stays readable: only the text differs.
        const std::string from(reinterpret_cast<const char*>(c.marker.data()), c.marker.size() * 2);
        std::u16string altered = c.marker;
        altered.back() = u'X';
        const std::string to(reinterpret_cast<const char*>(altered.data()), altered.size() * 2);
        const auto at = damaged.find(from);
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, from.size(), to);
        auto back = read(damaged);
        ASSERT_NE(back, nullptr);
        MStatus status;
        EXPECT_EQ(back->getErrorStatus(&status), 0);
        EXPECT_EQ(status.getText().str(), c.error);
        EXPECT_FALSE(back->initWindow->isShown());
    }
}

// An object that counts how many of it are alive.
class StrayObject : public sysdoubles::Held
{
    CV_CLASS(StrayObject)
public:
    static inline int alive = 0;
    StrayObject() { ++alive; }
    StrayObject(System* owner, const Text& name) : Held(owner, 1, name, name) { ++alive; }
    ~StrayObject() override { --alive; }
};
CV_REGISTER(StrayObject, sysdoubles::Held)

TEST_F(ConfigurationTest, AnObjectWrittenInFullInAListOfReferencesIsRefusedAndNeverMade)
{
    // Lists whose items belong to other lists name them by reference only. A damaged
    // file that writes an object in full there would hand it to a list that never
    // releases it: the read stops and the object is not made.
    using ListOf = GenList* (*)(System&);
    const ListOf lists[] = {[](System& s) -> GenList* { return s.inputValidList; },
                            [](System& s) -> GenList* { return s.signalPlusUndefinedList; },
                            [](System& s) -> GenList* { return s.analogOutputList; },
                            [](System& s) -> GenList* { return s.actionValidList; },
                            [](System& s) -> GenList* { return s.meterValidList; }};
    for (ListOf listOf : lists) {
        auto s = build(profileWith("915", "Standard"));
        GenList* list = listOf(*s);
        StrayObject::alive = 0;
        std::string bytes;
        {
            StrayObject stray(s.get(), Text(u"Stray"));
            list->addItem(Text(u"Stray"), &stray);
            bytes = write(*s);
            list->removeItem(&stray);
        }
        ASSERT_EQ(StrayObject::alive, 0);
        auto back = read(bytes);
        EXPECT_EQ(StrayObject::alive, 0);
        if (back) {
            MStatus status;
            EXPECT_EQ(back->getErrorStatus(&status), 0);
        }
    }
}

TEST_F(ConfigurationTest, CompatibilityRefusals)
{
    struct Case
    {
        const char* name;
        std::function<void(System&)> alter;
        long message;
    } cases[] = {
        {"fits", [](System&) {}, 0},
        {"language", [](System& s) { s.fileLanguage = Text(u"Japan"); }, 1350},
        {"channels", [](System& s) { s.numControlChannels = 3; }, 1351},
        {"processor", [](System& s) { s.firmware->processorType = 0; s.fileProcessorType = 1; }, 1352},
        {"aio", [](System& s) { s.fileExtendedAio = 1; s.firmware->extendedAio = 0; }, 1353},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = build(profileWith("915", "Standard"));
        s->fileLanguage = s->programLanguage;
        s->fileProcessorType = 1;
        s->fileExtendedAio = 0;
        c.alter(*s);
        MStatus status;
        EXPECT_EQ(s->checkCompatibility(&status), c.message == 0 ? 1 : 0);
        EXPECT_EQ(status.getNumber(), c.message);
    }
}

TEST_F(ConfigurationTest, ChannelsBeyondTheEventLayoutAreRefusedWhenBuiltOrRead)
{
    // The profile's channel count is checked against the layout before anything else,
    // naming the key; built or read, a 5-channel station is refused with those words.
    const Text refusal(u"Error in reading profile package\nThe profile's Control_Channel_Section/Number_of_Channels = "
                       u"\"5\" is not a whole number from 0 to 4.");
    // Built: refused before the controller is defined.
    start(KRMObject::ControllerDefSim, profileWith("915", "Standard", 5, "Controller_Def_Sim"));
    system.reset();
    krm_test::clearJournal();
    {
        auto made = std::make_unique<System>();
        MStatus status;
        EXPECT_EQ(made->initNewSystem(&status), 0);
        EXPECT_EQ(status.getText(), refusal);
        EXPECT_TRUE(krm_test::calls("Cd").empty());
        EXPECT_EQ(made->inputHardwareList->getCount(), 0);
        EXPECT_FALSE(made->initWindow->isShown());
    }

    // Read: a 4-channel file on a 5-channel station would grow past the layout.
    const std::string bytes = write(*build(profileWith("915", "Standard", 4)));
    start(KRMObject::TotalSim, profileWith("915", "Standard", 5));
    system.reset();
    auto back = read(bytes);
    ASSERT_NE(back, nullptr);
    MStatus status;
    EXPECT_EQ(back->getErrorStatus(&status), 0);
    EXPECT_EQ(status.getText(), refusal);
    EXPECT_EQ(back->inputHardwareList, nullptr);
    // The 4 channels the layout holds are read as before.
    start(KRMObject::TotalSim, profileWith("915", "Standard", 4));
    system.reset();
    auto fits = read(bytes);
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->getErrorStatus(&status), 1) << status.getText().toUtf8();
    EXPECT_EQ(fits->channelHardwareList->getCount(), 4);
}

TEST_F(ConfigurationTest, FileLanguageRefusedBeforeAnyListIsRead)
{
    auto s = build(profileWith("915", "Standard"));
    s->programLanguage = Text(u"Japan");
    auto back = read(write(*s));
    MStatus status;
    EXPECT_EQ(back->getErrorStatus(&status), 0);
    EXPECT_EQ(status.getNumber(), 1350);
    EXPECT_EQ(back->inputHardwareList, nullptr);
}

TEST_F(ConfigurationTest, MigrationFrom910BoardAndFourteenInputs)
{
    // A 910-board file of 14 inputs read on an extended station.
    auto s = build(profileWith("915", "Extended", 3));
    s->inputHardwareList->freeContents();
    s->constantHardwareList->freeContents();
    s->channelHardwareList->freeContents();
    s->numHardwareInputs = 14;
    s->numCalculatedInputs = 0;
    s->numCalculatedConstants = 0;
    s->numControlChannels = 1;
    for (short n = 1; n <= 14; ++n)
        s->inputHardwareList->addItem(Text(u"Input ") + Text::number(long(n)), holder(s.get(), n, u"Input"));
    s->channelHardwareList->addItem(Text(u"Channel 1"), holder(s.get(), 1, u"Channel"));
    s->fileProcessorType = 0;
    s->fileExtendedAio = 0;
    s->profileChannelCount = 3;
    MStatus status(1320);
    EXPECT_EQ(s->migrateToHardware(&status), 1);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(s->numCalculatedConstants, 16);
    EXPECT_EQ(s->constantHardwareList->getCount(), 16);
    EXPECT_EQ(s->numHardwareInputs, 30);
    EXPECT_EQ(s->numCalculatedInputs, 8);
    ASSERT_EQ(s->inputHardwareList->getCount(), 38);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(dynamic_cast<const SlotObject*>(
                      dynamic_cast<RecordHolder*>(s->inputHardwareList->getItemAt(i))->getHeldObject())
                      ->getSlotNumber(),
                  i + 1);
    EXPECT_EQ(s->numControlChannels, 3);
    EXPECT_EQ(names(s->channelHardwareList), (std::vector<std::u16string>{u"Channel 1", u"Channel 2", u"Channel 3"}));
}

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
        ASSERT_EQ(modelOnly ? app->writeModelOnly(out, &status) : app->writeConfiguration(out, &status), 1);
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
    System* onScreen = app.getSystem();
    const float shown = onScreen->currentRate;
    ASSERT_GT(shown, 200.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir / "case.cvc", c.bytes);
        if (c.failingCall)
            krm_test::injectStatus(c.failingCall, 1077);
        ScriptedOperator op;
        // Before: it asked to open again a configuration that may never have been saved.
        op.expect(MessageAnswer::Ok, u"set up again");
        MStatus refused;
        EXPECT_EQ(app.restoreApplication(Text::fromUtf8((dir / "case.cvc").string()), &refused), 0);
        // The refusal, and the file it is about.
        EXPECT_EQ(refused.getText().str(), c.refusal + u"\n\n" + Text::fromUtf8((dir / "case.cvc").string()).str());
        ASSERT_EQ(app.getSystem(), onScreen);
        ASSERT_EQ(op.messages().size(), 1u);
        EXPECT_EQ(op.messages()[0].text.str().find(u"open again"), std::u16string::npos);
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
    scripted.expect(MessageAnswer::Ok, u"Error Opening File");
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

TEST_F(ConfigurationTest, ProgramVersionsCompareAsNumbers)
{
    struct Case
    {
        const char16_t* version;
        int below40;
    } cases[] = {
        {u"3.9", 1}, {u"3", 1}, {u" 2.11", 1}, {u"4.0", 0}, {u"4", 0}, {u"4.0.1", 0},
        {u"4.10", 0}, {u"10.0", 0}, {u"", 0}, {u"unknown", 0}, {u"3.", 0}, {u".5", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(System::isVersionBelow(Text(c.version), 4, 0), c.below40) << Text(c.version).toUtf8();
}

TEST_F(ConfigurationTest, ReadingAFileSetsTheOemConversionByItsVersion)
{
    struct Case
    {
        const char16_t* written;
        int converted;
    } cases[] = {{u"3.5", 1}, {u"10.0", 0}, {u"", 0}, {u"4.0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.written).toUtf8());
        auto s = build(profileWith("915", "Standard"));
        s->programVersion = Text(c.written);
        Text::setDoOEMConversion(1 - c.converted);
        auto back = read(write(*s));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->fileVersion, Text(c.written));
        EXPECT_EQ(Text::getDoOEMConversion(), c.converted);
    }
    Text::setDoOEMConversion(0);
}

// A configuration written by a program of the first file format: System record
// version 1, every record its base first, and no load-path-stiffness section. The
// lists are written empty (their records keep one layout in every format), so the
// file holds only what this writer lays out by hand.
class VersionOneSystem : public System
{
    CV_CLASS(VersionOneSystem)
public:
    bool withStiffnessSection = false;

    void putTo(VArchiver& a) override
    {
        KRMObject::putTo(a);
        a.putLong(1);
        a.putObject(&programVersion);
        a.putObject(&programLanguage);
        a.putLong(firmware ? firmware->processorType : 1);
        a.putLong(firmware ? firmware->extendedAio : 0);
        for (short count : {numHardwareInputs, numCalculatedInputs, numOutputs, spareCount1, spareCount2, spareCount3,
                            numControlChannels, numModesPerChannel, numCalculatedConstants, numActions, numMeters,
                            numScopes, spareCount4, numPanes, numBlankPaneLines})
            a.putLong(count);
        a.putObject(nullptr); // the firmware settings: made afresh by the reader
        a.putObject(dispatch);
        a.putLong(windowUpdatesEnabled);
        a.putObject(&faultList);
        a.putDouble(currentRate);
        a.putObject(&updateRateRange);
        a.putObject(&updateRate);
        a.putObject(&maxRateRange);
        a.putObject(&maxRate);
        a.putObject(&applyMaxRate);
        for (int i = 0; i < 6; ++i)
            a.putObject(nullptr); // fixed signals, the disconnect slot, fixed actions
        // The analog output list of those programs had no "Disconnect" item yet.
        analogOutputList->setPlusObject(nullptr);
        Text marker;
        auto put = [&](const char16_t* text, std::initializer_list<VObject*> lists) {
            marker = Text(text);
            a.putObject(&marker, 1);
            for (VObject* list : lists)
                a.putObject(list);
        };
        put(u"putting out constant data", {constantHardwareList, constantUserList});
        put(u"putting out input signal data",
            {inputHardwareList, inputValidList, inputPlusUndefinedList, inputPlusTimeList});
        put(u"putting out control channel data", {channelHardwareList, channelValidList, channelControllerList,
                                                  signalPlusUndefinedList, signalPlusTimeList, limitDetectorList,
                                                  channelDetectorList});
        put(u"putting out action data", {actionHardwareList, actionValidList});
        put(u"putting out output signal data", {analogOutputList, outputHardwareList, outputValidList});
        put(u"putting out pane data", {paneLinesList, paneDisplayList, paneList, paneValidList});
        put(u"putting out meter data", {meterHardwareList, meterValidList});
        put(u"putting out scope data", {scopeList, scopeValidList});
        if (withStiffnessSection)
            put(u"putting out lpStiff data", {loadPathStiffness});
        put(u"done writing data", {});
    }
};
CV_REGISTER(VersionOneSystem, System)

TEST_F(ConfigurationTest, VersionOneFileLoadsWithADefaultLoadPathStiffness)
{
    // The lists stay empty: no subsystem makes objects for them.
    SystemParts::get() = SystemParts();
    start(KRMObject::TotalSim, profileWith("915", "Standard"));
    system.reset();
    VersionOneSystem old;
    MStatus status;
    ASSERT_EQ(old.initNewSystem(&status), 1) << status.displayText().toUtf8();
    old.programVersion = Text(u"3.2");

    auto back = read(write(old));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(KRMObject::systemArchiveVersion, 1);
    EXPECT_EQ(back->fileVersion, Text(u"3.2"));
    EXPECT_EQ(Text::getDoOEMConversion(), 1);
    ASSERT_NE(back->loadPathStiffness, nullptr);
    EXPECT_EQ(back->loadPathStiffness->getOwner(), back.get());
    ASSERT_NE(back->firmware, nullptr);
    EXPECT_EQ(back->numHardwareInputs, old.numHardwareInputs);
    EXPECT_EQ(back->paneLinesList->getParmName(), old.paneLinesList->getParmName());
    Text::setDoOEMConversion(0);
}

TEST_F(ConfigurationTest, VersionOneFileHasNoStiffnessSection)
{
    SystemParts::get() = SystemParts();
    start(KRMObject::TotalSim, profileWith("915", "Standard"));
    system.reset();
    VersionOneSystem old;
    MStatus status;
    ASSERT_EQ(old.initNewSystem(&status), 1) << status.displayText().toUtf8();
    old.withStiffnessSection = true;

    auto back = read(write(old));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getErrorStatus(&status), 0);
    EXPECT_EQ(status.displayText(), Text(u"error retrieving lpstiffness data"));
}
