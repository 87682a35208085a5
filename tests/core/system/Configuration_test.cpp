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
#include "core/system/Firmware.h"
#include "core/system/InitWindow.h"
#include "core/system/SystemParts.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "tests/core/system/ConfigurationFixture.h"
#include "tests/core/system/SystemFixture.h"

#include <string>
#include <vector>

namespace {

using sysdoubles::Held;
using sysdoubles::Holder;

} // namespace

// The second argument is the direct base: RecordPane derives from SlotObject as well, but the
// class named is PaneModel. Both classes are global in the fixture's header, so they are
// registered outside the anonymous namespaces.
CV_REGISTER(RecordHolder, KRMSysObject)
CV_REGISTER(RecordPane, doubles::PaneModel)

using namespace configtest;

namespace {

// Gives the item names in list order. A null list gives an empty result, the same as an empty
// list, so a comparison of two results does not prove that the lists exist.
std::vector<std::u16string> names(const GenList* list)
{
    std::vector<std::u16string> out;
    for (int i = 0; list && i < list->getCount(); ++i)
        out.push_back(list->getItemNameAt(i).str());
    return out;
}

// Builds one configuration per board and checks that its counts, list sizes and rates come from
// the processor and the I/O type in the profile.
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
        // One list holds the hardware inputs followed by the calculated ones: a 915 Extended board
        // gives 30 + 8 = 38 items, a 910 has no calculated inputs and stops at 14.
        EXPECT_EQ(s->inputHardwareList->getCount(), c.inputs + c.calculated);
        EXPECT_EQ(s->constantHardwareList->getCount(), c.constants);
        // A new configuration starts at the top rate of its board, so the rate in use, the update
        // rate and the upper limit of the maximum rate all hold one figure, 3001 for the Extended
        // case.
        EXPECT_FLOAT_EQ(s->currentRate, c.rate);
        EXPECT_FLOAT_EQ(s->updateRate.getValue(), c.rate);
        EXPECT_FLOAT_EQ(s->maxRateRange.getMaximum(), c.rate);
        // Two channels is the default of profileWith. This and the four counts below stay the same
        // for every board in the table.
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
    // The order matters as well as the content: the two headers come first, then the numbered
    // blank lines.
    EXPECT_EQ(names(s->paneLinesList),
              (std::vector<std::u16string>{u"Input Signal Header", u"Control Channel Header", u"Blank 1", u"Blank 2",
                                           u"Blank 3", u"Blank 4", u"Blank 5"}));
    ASSERT_NE(s->disconnectSlot, nullptr);
    // The extra item of a list is compared by address: the list must point at the System's own
    // fixed object, not at an equal one.
    EXPECT_EQ(s->analogOutputList->getPlusObject(), s->disconnectSlot);
    EXPECT_EQ(s->inputPlusTimeList->getPlusObject(), s->timeSignal);
    EXPECT_EQ(s->signalPlusUndefinedList->getPlusObject(), s->undefinedSignal);
    // The holder at index 2 owns the action, since its destructor deletes what it holds.
    // fixedAction2 only points at the same object.
    EXPECT_EQ(s->fixedAction2,
              dynamic_cast<RecordHolder*>(s->actionHardwareList->getItemAt(2))->getHeldObject());
    EXPECT_EQ(s->applyMaxRate.getParmName(), Text::resource(2054));
}

// Builds in real-controller mode, then destroys the System and reads the order of the shutdown
// from the journal of library calls.
TEST_F(ConfigurationTest, RealControllerBuildCalibratesAndShutsDownInReverse)
{
    // The run mode is given twice, as the profile's text and as the constant for start, and the
    // two must agree.
    auto s = build(profileWith("915", "Standard", 2, "Real"), KRMObject::RealController);
    EXPECT_FALSE(krm_test::calls("Aio").empty());
    // Emptied after the build, so that what is found below was called by the destructor alone.
    krm_test::clearJournal();
    s.reset();
    const auto calls = krm_test::calls();
    // Index of the first call that begins with the prefix, or -1 if there is none. rfind with
    // position 0 can only match at the beginning of the string.
    auto at = [&](const std::string& prefix) {
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (calls[i].rfind(prefix, 0) == 0)
                return static_cast<long>(i);
        return -1L;
    };
    // Both calls must be present before their order means anything: a missing HioHydOff would give
    // -1 and pass the comparison below.
    ASSERT_GE(at("HioHydOff"), 0);
    // The open prefix matches any argument that begins with 200.
    ASSERT_GE(at("RtcSetRate(200"), 0);
    EXPECT_LT(at("HioHydOff"), at("RtcSetRate"));
}

// A System whose initialisation failed must still be destructible, with its lists made but empty
// and its start-up window closed.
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
    // This profile has channels and a run mode but no firmware file keys, which is enough to make
    // the initialisation return 0.
    EXPECT_EQ(s->initNewSystem(&status), 0);
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(s->inputHardwareList->getCount(), 0);
    EXPECT_FALSE(s->initWindow->isShown());
    s.reset(); // releases what exists, nothing more
}

// Writes a configuration, reads it back and compares the parts before the whole, so that a
// difference shows up at the part that caused it.
TEST_F(ConfigurationTest, RecordRoundTripKeepsCountsRatesAndLists)
{
    auto s = build(profileWith("915", "Extended"));
    // Both values differ from the 3001 that an Extended board starts with, so a reader that merely
    // kept the defaults would fail here.
    s->maxRate.setValue(2500.0f);
    s->updateRate.setValue(2000.0f);
    const std::string bytes = write(*s);
    auto back = read(bytes);
    ASSERT_NE(back, nullptr);
    MStatus status;
    // A failed read does not show in the pointer alone: the System keeps the error, and it has to
    // be asked for before the contents are trusted.
    ASSERT_EQ(back->getErrorStatus(&status), 1) << status.displayText().toUtf8();
    // The qualified call compares only the KRMObject part. The full comparison follows at the end
    // of the group.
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
    // The test does not assign currentRate. The 2000 is the update rate set above, in place of the
    // 3001 of the build.
    EXPECT_FLOAT_EQ(back->currentRate, 2000.0f);
    EXPECT_EQ(names(back->inputHardwareList), names(s->inputHardwareList));
    EXPECT_EQ(names(back->paneLinesList), names(s->paneLinesList));
    EXPECT_EQ(names(back->constantHardwareList), names(s->constantHardwareList));
    ASSERT_NE(back->loadPathStiffness, nullptr);
    ASSERT_NE(back->fixedAction2, nullptr);
    // After the read the pointer must again lead to the object inside the holder. A second copy
    // would compare equal by content but would not be the action in the list.
    EXPECT_EQ(back->fixedAction2,
              dynamic_cast<RecordHolder*>(back->actionHardwareList->getItemAt(2))->getHeldObject());
    EXPECT_FALSE(back->initWindow->isShown());
    EXPECT_EQ(s->windowUpdatesEnabled, 1); // the writer put polling back
}

// Each section of the file begins with a marker text. When a marker does not match, the reader
// blames the section it has just finished: damage to the constant marker is reported as an error
// in the system data that precedes it.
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
    // Written once. Each case damages its own copy, so the cases do not add up.
    const std::string bytes = write(*s);
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.marker).toUtf8());
        std::string damaged = bytes;
        // Same length, so the stream stays readable: only the text differs.
        const std::string from(reinterpret_cast<const char*>(c.marker.data()), c.marker.size() * 2);
        std::u16string altered = c.marker;
        // Only the last character changes, \"data\" becoming \"datX\", which keeps the length as
        // it was.
        altered.back() = u'X';
        const std::string to(reinterpret_cast<const char*>(altered.data()), altered.size() * 2);
        // The search works on raw bytes, two for each character, in the same byte order as the
        // marker has in memory. The assertion stops the test if the marker is not in the file at
        // all.
        const auto at = damaged.find(from);
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, from.size(), to);
        auto back = read(damaged);
        // Even a damaged file gives a System, which carries the error instead of the data.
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
    // Shared by all instances and across the turns of the test, which therefore sets it back to 0
    // each time.
    static inline int alive = 0;
    // Both constructors count, so an object made without arguments, to be filled from a file, is
    // noticed too.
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
    // The lambdas capture nothing and so convert to plain function pointers. They select a list
    // rather than store one, because each turn builds a new System with new lists.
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
            // The object lives on the stack, and the list only refers to it. It has to be removed
            // again before the block ends, or the list would keep a pointer to a destroyed object.
            StrayObject stray(s.get(), Text(u"Stray"));
            list->addItem(Text(u"Stray"), &stray);
            bytes = write(*s);
            list->removeItem(&stray);
        }
        // The baseline: with the test's own object gone, anything counted after the read was made
        // by the read.
        ASSERT_EQ(StrayObject::alive, 0);
        auto back = read(bytes);
        // Checked while the System that was read still exists, so an object left behind in one of
        // its lists would give 1.
        EXPECT_EQ(StrayObject::alive, 0);
        // The read may end with no System at all or with one that holds an error. Either counts as
        // a refusal.
        if (back) {
            MStatus status;
            EXPECT_EQ(back->getErrorStatus(&status), 0);
        }
    }
}

// The refusals go one way: a file that needs more than the station has is turned down. The
// opposite differences, fewer channels, an older processor or standard I/O, are brought up to the
// station by migrateToHardware.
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
        // The file's side is first made to match the 915 Standard station, so that each case
        // differs from it in one respect. Processor type 1 is the 915 and 0 the 910.
        s->fileLanguage = s->programLanguage;
        s->fileProcessorType = 1;
        s->fileExtendedAio = 0;
        // Must come after the matching values above, which would otherwise overwrite the change.
        // The channel case asks for 3 where the profile gives 2.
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
    // Emptied after start, so the check for Cd calls covers only the initialisation.
    krm_test::clearJournal();
    {
        auto made = std::make_unique<System>();
        MStatus status;
        EXPECT_EQ(made->initNewSystem(&status), 0);
        EXPECT_EQ(status.getText(), refusal);
        EXPECT_TRUE(krm_test::calls("Cd").empty());
        // A refused build leaves its lists made and empty, whereas a refused read further down
        // leaves them null.
        EXPECT_EQ(made->inputHardwareList->getCount(), 0);
        EXPECT_FALSE(made->initWindow->isShown());
    }

    // Read: a 4-channel file on a 5-channel station would grow past the layout.
    const std::string bytes = write(*build(profileWith("915", "Standard", 4)));
    // The station is restarted with another profile, because the limit applies to the station's
    // channel count and not to the 4 in the file.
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

// The language is checked early enough that the reader has not yet made any list.
TEST_F(ConfigurationTest, FileLanguageRefusedBeforeAnyListIsRead)
{
    auto s = build(profileWith("915", "Standard"));
    // The program's language is what the writer records as the language of the file, so changing
    // it makes a foreign file out of an ordinary one.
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
    // The configuration was built at full size, so it is cut back by hand to what such a file
    // would hold: lists first, then the counts, which must agree with them.
    s->inputHardwareList->freeContents();
    s->constantHardwareList->freeContents();
    s->channelHardwareList->freeContents();
    s->numHardwareInputs = 14;
    s->numCalculatedInputs = 0;
    s->numCalculatedConstants = 0;
    s->numControlChannels = 1;
    // Slot numbers start at 1, so the 14 inputs occupy indices 0 to 13.
    for (short n = 1; n <= 14; ++n)
        s->inputHardwareList->addItem(Text(u"Input ") + Text::number(long(n)), holder(s.get(), n, u"Input"));
    s->channelHardwareList->addItem(Text(u"Channel 1"), holder(s.get(), 1, u"Channel"));
    s->fileProcessorType = 0;
    s->fileExtendedAio = 0;
    // The number of channels the station offers, against the single one left above. Migration has
    // to add channels 2 and 3.
    s->profileChannelCount = 3;
    // Starts with an error already in it, so that the check for success shows that migration
    // cleared the status.
    MStatus status(1320);
    EXPECT_EQ(s->migrateToHardware(&status), 1);
    EXPECT_TRUE(status.isOk());
    EXPECT_EQ(s->numCalculatedConstants, 16);
    EXPECT_EQ(s->constantHardwareList->getCount(), 16);
    EXPECT_EQ(s->numHardwareInputs, 30);
    EXPECT_EQ(s->numCalculatedInputs, 8);
    // The 14 inputs grow to 30, and 8 calculated ones are added: 30 + 8 = 38.
    ASSERT_EQ(s->inputHardwareList->getCount(), 38);
    // The new hardware inputs must continue the numbering, and the calculated ones must come after
    // them: the first one added is at index 14 and has slot number 15.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(dynamic_cast<const SlotObject*>(
                      dynamic_cast<RecordHolder*>(s->inputHardwareList->getItemAt(i))->getHeldObject())
                      ->getSlotNumber(),
                  i + 1);
    EXPECT_EQ(s->numControlChannels, 3);
    EXPECT_EQ(names(s->channelHardwareList), (std::vector<std::u16string>{u"Channel 1", u"Channel 2", u"Channel 3"}));
}

} // namespace

// The parts are compared as numbers: as text, \"10.0\" would sort below \"4.0\". A missing minor
// part counts as 0, and a leading blank is accepted. A text that is not a complete number, such as
// \"3.\" or \".5\", gives 0, as if it were not below.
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
        // The writer stores this as the version of the file, and the reader decides the conversion
        // by it: only versions below 4.0 turn it on.
        s->programVersion = Text(c.written);
        // Set to the opposite of the expected result, so a read that left the flag alone would
        // fail.
        Text::setDoOEMConversion(1 - c.converted);
        auto back = read(write(*s));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->fileVersion, Text(c.written));
        EXPECT_EQ(Text::getDoOEMConversion(), c.converted);
    }
    // The flag is global to the program, so it is put back for the tests that follow.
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
    // Adds a section that the first format did not have, for the test that expects a refusal.
    bool withStiffnessSection = false;

    // Writes the fields in the one order the reader accepts: the values carry no tags, so a field
    // added, dropped or moved here would shift everything after it.
    void putTo(VArchiver& a) override
    {
        // Calls the base of System and not System itself, whose own writer would put out the
        // present layout.
        KRMObject::putTo(a);
        a.putLong(1);
        a.putObject(&programVersion);
        a.putObject(&programLanguage);
        a.putLong(firmware ? firmware->processorType : 1);
        a.putLong(firmware ? firmware->extendedAio : 0);
        // Fifteen counts, the spare ones included because they hold their places in the record.
        // The braced list needs one element type, so all the counts must be declared alike.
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
        // Writes a marker and then the lists of its section. The marker has to come first, since
        // the reader checks it before it goes on to the lists.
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
        // The closing marker has no lists after it. It lets the reader confirm that the last
        // section ended where it should.
        put(u"done writing data", {});
    }
};
// With System as its base, the object passes the cast in read. The class replaces only the
// writing, so what reads the file is System's own code.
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
    // The reader leaves the record version in this static member, where the records inside the
    // file can consult it.
    EXPECT_EQ(KRMObject::systemArchiveVersion, 1);
    EXPECT_EQ(back->fileVersion, Text(u"3.2"));
    EXPECT_EQ(Text::getDoOEMConversion(), 1);
    ASSERT_NE(back->loadPathStiffness, nullptr);
    // The file holds no stiffness object, so the one found here was made by the reader and must
    // belong to the new System.
    EXPECT_EQ(back->loadPathStiffness->getOwner(), back.get());
    ASSERT_NE(back->firmware, nullptr);
    EXPECT_EQ(back->numHardwareInputs, old.numHardwareInputs);
    EXPECT_EQ(back->paneLinesList->getParmName(), old.paneLinesList->getParmName());
    Text::setDoOEMConversion(0);
}

// The version decides which sections are expected: in a version 1 file the closing marker must
// follow the scope lists directly, so a stiffness marker in that place is an error.
TEST_F(ConfigurationTest, VersionOneFileHasNoStiffnessSection)
{
    // Undoes the installParts of SetUp, so the lists of this System stay empty as well.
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
