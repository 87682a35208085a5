// Compensators: the factory, the three compensators of a channel and their enable
// states, the SGC compensator code the channel sends, the convergence rate and the PAC
// limit, the 910 board, the PAC normalisation table from pac.db, and the records.
#include "tests/control/ControlFixture.h"

#include "control/Compensator.h"
#include "control/PacCompensator.h"
#include "control/PacNormTable.h"
#include "control/PeakValleyCompensator.h"
#include "core/objects/ValidGenList.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

// Checks a channel's three compensators, None, Peak/Valley and PAC, from the factory through their
// enable states and values to the configuration file. Enabling or disabling one changes the single
// compensator code sent for the channel, and rates and limits are sent when edited and kept only
// if accepted. A second group writes pac.db files and checks first how the table is parsed and
// then what the PAC compensator sends for its channel. A bad or missing file must send nothing, so
// the controller keeps the table it has.
class CompensatorTest : public ControlTest
{
protected:
    // Compensators are numbered from 1, as in the controller calls, while the list counts from 0.
    Compensator* compensator(int n, int number)
    {
        return cvCast<Compensator>(channel(n)->compensators->getItemAt(number - 1));
    }
    // Null if the third compensator is of another kind; channel n must exist in the built system.
    PacCompensator* pac(int n) { return cvCast<PacCompensator>(compensator(n, 3)); }

    // A pac.db of the text in the station's folder, named by the profile.
    void writePacDb(const std::string& text)
    {
        // Binary, so that the line ends are written as given. The unnamed stream is closed at the
        // end of the statement, so the text is in the file before anything reads it.
        std::ofstream(station->dir() / "pac.db", std::ios::binary) << text;
        int16_t status = 0;
        // The folder is found through this profile entry, so a file alone would not be enough.
        ProfWriteStringW(u"Corvanta_Section", u"Data_Base_Dir",
                         std::u16string(station->dir().u16string()).c_str(), &status);
        ASSERT_EQ(status, 0);
    }

    // Blocks 1..last; block b holds pairs (p, b + p / 10) for p = 1..10, the last two
    // with a first value of 0.
    static std::string blocks(int last, int firstNumber = 1)
    {
        std::string text;
        // The first argument counts the blocks and is not the last number: blocks(3, 2) writes
        // blocks 2, 3 and 4.
        for (int b = firstNumber; b < firstNumber + last; ++b) {
            text += std::to_string(b) + "\n";
            // A block has 11 lines, its number and ten pairs, and the line numbers expected in the
            // tests rest on that. Pair 1 of block 3 is written as "1.5 3.1".
            for (int p = 1; p <= 10; ++p)
                text += p <= 8 ? std::to_string(p) + ".5 " + std::to_string(b) + "." + std::to_string(p) + "\n"
                               : "0.0 0.0\n";
        }
        return text;
    }
};

TEST_F(CompensatorTest, TheFactoryMakesTheThreeKinds)
{
    build(KRMObject::TotalSim);
    struct Case
    {
        int type;
        const char* cls;
        const char16_t* name;
        long sgcCode;
    } cases[] = {{0, "Compensator", u"None", 0},
                 {1, "PeakValleyCompensator", u"Peak/Valley", 1},
                 {2, "PacCompensator", u"Phase/Amplitude (PAC)", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The number passed is one more than the type, and it is the number that appears in the
        // default name. The caller owns the object made.
        std::unique_ptr<Compensator> made(
            Compensator::create(system.get(), channel(1), c.type, static_cast<short>(c.type + 1)));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->iam()->name(), c.cls);
        EXPECT_EQ(made->getName(), Text(c.name));
        EXPECT_EQ(made->getDefaultName(), Text::format(Text::resource(8076), long(c.type + 1)));
        EXPECT_EQ(made->compType, c.type);
        EXPECT_EQ(made->sgcCompCode, c.sgcCode);
    }
    // Types outside 0 to 2 give null instead of falling back to None.
    EXPECT_EQ(Compensator::create(system.get(), channel(1), 3, 4), nullptr);
    EXPECT_EQ(Compensator::create(system.get(), channel(1), -1, 4), nullptr);
}

TEST_F(CompensatorTest, AChannelsCompensatorsStartInTheirStates)
{
    build(KRMObject::RealController);
    Compensator* none = compensator(1, 1);
    ASSERT_NE(none, nullptr);
    // None is always on: defined, enabled, and locked so that the operator cannot turn it off.
    EXPECT_EQ(none->isDefined(), 1);
    EXPECT_EQ(none->enableState.getState(), 1);
    EXPECT_EQ(none->enableState.isLocked(), 1);
    auto* pv = cvCast<PeakValleyCompensator>(compensator(1, 2));
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->isEnabled(), 1) << "a controller channel runs its peak/valley compensator";
    EXPECT_EQ(pv->isDefined(), 1);
    EXPECT_FLOAT_EQ(pv->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(pv->rateSubRange.getMaximum(), 1.0f);
    // The peak/valley compensator offers no view for its enable state.
    EXPECT_EQ(pv->makeView(nullptr, Compensator::ViewEnable), nullptr);
    ASSERT_NE(pac(1), nullptr);
    EXPECT_EQ(pac(1)->isDefined(), 0);
    EXPECT_EQ(pac(1)->enableState.isLocked(), 0);
    EXPECT_FLOAT_EQ(pac(1)->getLimit(), 100.0f);
    EXPECT_FLOAT_EQ(pac(1)->limitSubRange.getMaximum(), 200.0f);
    EXPECT_FLOAT_EQ(pac(1)->getRate(), 1.0f);
    // First in the list of valid compensators, so None is not listed ahead of it although it is
    // defined.
    EXPECT_EQ(channel(1)->validCompensators->getIndexOfItem(pv), 0);
}

TEST_F(CompensatorTest, EnablingChangesTheCompensatorCodeTheChannelSends)
{
    build(KRMObject::RealController);
    auto* pv = compensator(1, 2);
    MStatus status;
    krm_test::clearJournal();
    ASSERT_EQ(pv->enableState.setSelectedName(Text(u"Disabled"), &status), 1);
    EXPECT_EQ(pv->isDefined(), 0);
    // Disabling also takes the compensator out of the channel's valid list, and the code falls to
    // 0 as no other one is enabled.
    EXPECT_EQ(channel(1)->validCompensators->getIndexOfItem(pv), -1);
    EXPECT_EQ(krm_test::calls("CdSetCtrlCompStateValid"), std::vector<std::string>{"CdSetCtrlCompStateValid(1, 2, 0)"});
    EXPECT_EQ(krm_test::calls("AioSetSgcCompType").back(), "AioSetSgcCompType(1, 0)");

    ASSERT_EQ(pac(1)->enableState.setSelectedName(Text(u"Enabled"), &status), 1);
    EXPECT_EQ(krm_test::calls("AioSetSgcCompType").back(), "AioSetSgcCompType(1, 2)");
    // With both enabled the code stays 2: the codes are not added, and PAC goes before
    // Peak/Valley. Disabling PAC below brings the 1 back.
    ASSERT_EQ(pv->enableState.setSelectedName(Text(u"Enabled"), &status), 1);
    EXPECT_EQ(krm_test::calls("AioSetSgcCompType").back(), "AioSetSgcCompType(1, 2)");
    ASSERT_EQ(pac(1)->enableState.setSelectedName(Text(u"Disabled"), &status), 1);
    EXPECT_EQ(krm_test::calls("AioSetSgcCompType").back(), "AioSetSgcCompType(1, 1)");
}

TEST_F(CompensatorTest, ARefusedRateOrLimitKeepsTheOldValue)
{
    build(KRMObject::RealController);
    auto* pv = cvCast<CompensatorValues>(compensator(1, 2));
    const std::string handle = std::to_string(channel(1)->sgcHandle);
    MStatus status;
    krm_test::clearJournal();
    // The call carries the compensator's number, 2 here and 3 for PAC, besides the channel's
    // handle.
    ASSERT_EQ(pv->convergenceRate.setValue(0.75f, &status), 1);
    EXPECT_EQ(krm_test::calls("SgcSetCompCRate"), std::vector<std::string>{"SgcSetCompCRate(" + handle + ", 2, 0.75)"});
    krm_test::injectStatus("SgcSetCompCRate", 1061);
    EXPECT_EQ(pv->convergenceRate.setValue(0.25f, &status), 0);
    EXPECT_EQ(status.getNumber(), 1390);
    // The stored rate and the number shown must both return to 0.75; a mismatch would show a value
    // the controller does not have.
    EXPECT_FLOAT_EQ(pv->getRate(), 0.75f);
    EXPECT_FLOAT_EQ(pv->convergenceRate.getValue(), 0.75f);

    ASSERT_EQ(pac(1)->limit.setValue(150.0f, &status), 1);
    EXPECT_EQ(krm_test::calls("SgcSetCompMax").back(), "SgcSetCompMax(" + handle + ", 3, 150)");
    krm_test::injectStatus("SgcSetCompMax", 1061);
    EXPECT_EQ(pac(1)->limit.setValue(50.0f, &status), 0);
    // The limit has its own message, 1391, where a refused rate gives 1390.
    EXPECT_EQ(status.getNumber(), 1391);
    EXPECT_FLOAT_EQ(pac(1)->getLimit(), 150.0f);
}

TEST_F(CompensatorTest, OutsideTheRealControllerValuesAreOnlyStored)
{
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim}) {
        SCOPED_TRACE(mode);
        build(mode);
        MStatus status;
        // Fetched anew in each pass, because the build replaces the channel and its compensators.
        ASSERT_EQ(pac(1)->limit.setValue(20.0f, &status), 1);
        ASSERT_EQ(pac(1)->convergenceRate.setValue(1.5f, &status), 1);
        EXPECT_TRUE(callsOf({"Sgc", "Aio"}).empty());
        EXPECT_FLOAT_EQ(pac(1)->getLimit(), 20.0f);
    }
}

TEST_F(CompensatorTest, OnA910BoardThePacCompensatorCannotBeEnabled)
{
    // Must be set before the build, as the lock is checked on the system built with it. The second
    // build with 915 shows that the lock comes from the board.
    processor = "910";
    build(KRMObject::TotalSim);
    EXPECT_EQ(pac(1)->enableState.isLocked(), 1);
    EXPECT_EQ(pac(1)->isDefined(), 0);
    processor = "915";
    build(KRMObject::TotalSim);
    EXPECT_EQ(pac(1)->enableState.isLocked(), 0);
}

TEST_F(CompensatorTest, ThePacTableIsReadAsATable)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "cv-pac-table-test.db";
    struct Case
    {
        const char* what;
        std::string text;
        int channel;
        PacNormTable::Result result;
        int line; // of the message, for a malformed file
    } cases[] = {
        {"channel 3 of 3 blocks", blocks(3), 3, PacNormTable::Result::Read, 0},
        {"channel 4 of 3 blocks", blocks(3), 4, PacNormTable::Result::Malformed, 34},
        {"first block numbered 2", blocks(3, 2), 1, PacNormTable::Result::Malformed, 1},
        {"decimal comma", "1\n0,5 1.0\n" + blocks(1).substr(10), 1, PacNormTable::Result::Malformed, 2},
        {"a word in block 2", blocks(1) + "2\n0.5 abc\n", 2, PacNormTable::Result::Malformed, 13},
        {"a pair that is nan", "1\nnan 1.0\n" + blocks(1).substr(10), 1, PacNormTable::Result::Malformed, 2},
        {"a second value of inf", "1\n0.5 inf\n" + blocks(1).substr(10), 1, PacNormTable::Result::Malformed, 2},
        {"channels on one line", "1 " + std::string(20, ' ') + "0.5 1.5 2.5 3.5 4.5 5.5 6.5 7.5 8.5 9.5 10.5 11.5 "
                                 "12.5 13.5 14.5 15.5 16.5 17.5 18.5 19.5",
         1, PacNormTable::Result::Read, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary) << c.text;
        PacNormTable table;
        // A new table for each case, so that no pairs or error text carry over. The last case
        // shows that line breaks do not matter: a channel number and 20 values on one line are a
        // full block.
        EXPECT_EQ(table.read(file, c.channel), c.result);
        if (c.result == PacNormTable::Result::Malformed) {
            EXPECT_NE(table.error().find("line " + std::to_string(c.line) + ":"), std::string::npos) << table.error();
        }
    }
    PacNormTable table;
    std::ofstream(file, std::ios::binary) << blocks(3);
    ASSERT_EQ(table.read(file, 3), PacNormTable::Result::Read);
    // Read from block 3: the first pair is 1.5 and 3.1, the eighth 8.5 and 3.8, and the tenth is
    // zero but still part of the table.
    EXPECT_FLOAT_EQ(table.pairs()[0].first, 1.5f);
    EXPECT_FLOAT_EQ(table.pairs()[7].second, 3.8f);
    EXPECT_FLOAT_EQ(table.pairs()[9].first, 0.0f);
    std::filesystem::remove(file);
    // An absent file has a result of its own, apart from Malformed, although the table object has
    // been read into before.
    EXPECT_EQ(table.read(file, 1), PacNormTable::Result::Missing);
}

// A pac.db that is a pipe, a device or a folder holds up nothing: it is refused at
// once, named in the message log, and the controller keeps its table.
TEST_F(CompensatorTest, APacDbThatIsNoRegularFileIsRefusedByName)
{
    build(KRMObject::RealController, 2);
    // Called for the profile entry as well; the file itself is replaced in each case below.
    writePacDb(blocks(2));
    const std::filesystem::path file = station->dir() / "pac.db";
    struct Case
    {
        const char* what;
        // Opening a pipe without a writer would wait without end, and /dev/zero never reaches its
        // end, so the kind of file has to be checked before it is opened.
        std::function<void()> make;
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }},
        {"a folder", [&] { std::filesystem::create_directory(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes whatever the case before left, of any kind; a link is removed itself and not
        // followed.
        std::filesystem::remove_all(file);
        c.make();
        krm_test::clearJournal();
        EXPECT_EQ(pac(2)->loadNormalisationTable(), 0);
        // The reset is the first call of a table transfer, so its absence shows that the
        // controller's table was not touched.
        EXPECT_TRUE(krm_test::calls("SgcResetPacNorm").empty());
        bool logged = false;
        for (const std::string& line : krm_test::logLines())
            logged = logged || line.find(file.string() + " is not a regular file") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

TEST_F(CompensatorTest, ThePacCompensatorSendsItsChannelsTable)
{
    // Four channels, so that channel 4 exists and only its block in the file is absent.
    build(KRMObject::RealController, 4);
    const std::string handle3 = std::to_string(channel(3)->sgcHandle);
    struct Case
    {
        const char* what;
        std::string text;
        int channel;
        // Empty means that nothing may be sent and that the load returns 0.
        std::vector<std::string> sent;
    } cases[] = {
        {"channel 3", blocks(3), 3, {}},
        {"channel 4 past the end", blocks(3), 4, {}},
        {"first block numbered 2", blocks(4, 2), 3, {}},
        {"all-zero pairs", blocks(2) + "3\n" + [] {
             // The second value is 1, so the pair is left out because of its first value alone.
             std::string z;
             for (int p = 0; p < 10; ++p)
                 z += "0.0 1.0\n";
             return z;
         }(),
         3, {"SgcResetPacNorm(" + handle3 + ")"}},
        {"a decimal comma", blocks(2) + "3\n0,5 1.0\n", 3, {}},
    };
    // Channel 3 sends the reset and the eight pairs of its block whose first value is not 0.
    cases[0].sent.push_back("SgcResetPacNorm(" + handle3 + ")");
    // Pairs 9 and 10 have a first value of 0 and are left out, which leaves eight calls after the
    // reset.
    for (int p = 1; p <= 8; ++p)
        cases[0].sent.push_back("SgcSetPacNorm(" + handle3 + ", " + std::to_string(p) + ".5, 3." + std::to_string(p) +
                                ")");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePacDb(c.text);
        krm_test::clearJournal();
        EXPECT_EQ(pac(c.channel)->loadNormalisationTable(), c.sent.empty() ? 0 : 1);
        // Checked for every case, so that a refused file sends not even a reset. A malformed block
        // must be found before the first call goes out.
        EXPECT_EQ(krm_test::calls("SgcSetPacNorm").size() + krm_test::calls("SgcResetPacNorm").size(), c.sent.size());
        if (!c.sent.empty()) {
            EXPECT_EQ(callsOf({"SgcResetPacNorm", "SgcSetPacNorm"}), c.sent);
        }
    }
    // The controller holds the table of the last complete read.
    const std::optional<CallArgs> held = krm_test::property("PacNorm", {int32_t(3)});
    // The malformed case ran after the all-zero one and sent nothing, so the empty table left by
    // that reset is still held.
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->size(), 0u) << "the all-zero block sent only the reset";
    // A malformed file is named in the message log; a missing one sends nothing.
    bool logged = false;
    for (const std::string& line : krm_test::logLines())
        logged = logged || line.find("pac.db, line 24") != std::string::npos;
    EXPECT_TRUE(logged);
    std::filesystem::remove(station->dir() / "pac.db");
    krm_test::clearJournal();
    EXPECT_EQ(pac(3)->loadNormalisationTable(), 0);
    EXPECT_TRUE(krm_test::calls("SgcResetPacNorm").empty());
}

TEST_F(CompensatorTest, TheSimulationRunModesReadNoTable)
{
    for (int mode : {KRMObject::TotalSim, KRMObject::ControllerDefSim}) {
        SCOPED_TRACE(mode);
        build(mode);
        // A good file in the right place, so a return of 0 can only come from the run mode.
        writePacDb(blocks(2));
        krm_test::clearJournal();
        EXPECT_EQ(pac(1)->loadNormalisationTable(), 0);
        EXPECT_TRUE(krm_test::calls("SgcResetPacNorm").empty());
        // Not even the folder is looked up in the profile, so the run mode is checked before
        // anything else.
        EXPECT_TRUE(krm_test::calls("ProfReadStringW").empty());
    }
}

TEST_F(CompensatorTest, CompensatorsComeBackFromTheConfigurationFile)
{
    build(KRMObject::TotalSim);
    MStatus status;
    // All three values differ from those of a new channel, so a load that only rebuilt the
    // defaults would fail.
    ASSERT_EQ(pac(1)->enableState.setSelectedName(Text(u"Enabled"), &status), 1);
    ASSERT_EQ(pac(1)->limit.setValue(42.0f, &status), 1);
    ASSERT_EQ(cvCast<CompensatorValues>(compensator(1, 2))->convergenceRate.setValue(0.8f, &status), 1);
    std::unique_ptr<System> back = writtenAndRead(*system);
    ASSERT_NE(back, nullptr);
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(number);
        auto* mine = compensator(1, number);
        auto* theirs = cvCast<Compensator>(channel(*back, 1)->compensators->getItemAt(number - 1));
        ASSERT_NE(theirs, nullptr);
        EXPECT_STREQ(theirs->iam()->name(), mine->iam()->name());
        EXPECT_TRUE(theirs->isEqual(mine));
        EXPECT_EQ(theirs->isDefined(), mine->isDefined());
        // The restored compensator must point to the channel of its own system and not to that of
        // the one written.
        EXPECT_EQ(theirs->channel, channel(*back, 1));
    }
    auto* theirPac = cvCast<PacCompensator>(channel(*back, 1)->compensators->getItemAt(2));
    EXPECT_FLOAT_EQ(theirPac->getLimit(), 42.0f);
    // The sub range keeps its top of 200 and is not narrowed to the 42 that was loaded.
    EXPECT_FLOAT_EQ(theirPac->limitSubRange.getMaximum(), 200.0f);
    EXPECT_EQ(channel(*back, 1)->validCompensators->getIndexOfItem(theirPac) >= 0, true);
    // The restored compensator still refuses nothing and follows its enable parameter.
    ASSERT_EQ(theirPac->enableState.setSelectedName(Text(u"Disabled"), &status), 1);
    EXPECT_EQ(theirPac->isDefined(), 0);
}

} // namespace
