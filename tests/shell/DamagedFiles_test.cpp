// Damaged configuration files opened into a program that holds a configuration, as
// a new user (or a bad disk) brings them: records removed, duplicated or swapped, a
// file naming another class as its configuration, changed bytes in a saved file,
// values that cannot be settings. Each is refused with the configuration on screen
// left as it was, or loads whole; nothing crashes, and one read shows at most one box.

#include "core/system/StartupTimer.h"
#include "platform/parameters/OperatorMessages.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/ArchiveSurgery.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

class DamagedFiles : public ProgramTest
{
protected:
    // Opens `bytes` as a file; when refused, the configuration on screen must be as it
    // was; when loaded, it must save again, and the program goes back to `original`.
    // Returns whether the file loaded.
    bool openDamaged(const std::string& bytes, const std::string& original, const std::string& what)
    {
        SCOPED_TRACE(what);
        const std::string before = settingsBytes();
        RecordingOperator op;
        MStatus status;
        const bool loaded = open(writeFile("damaged.cvc", bytes), status) == 1;
        EXPECT_LE(op.messages.size(), 1u) << "one read shows at most one box";
        EXPECT_EQ(ApplicationViewManager::getAppClass(), app.get());
        if (!loaded) {
            EXPECT_FALSE(status.isOk());
            EXPECT_EQ(settingsBytes(), before) << "a refused file changed the configuration on screen";
            return false;
        }
        // What loaded is a configuration: it saves and opens again.
        const std::string saved = fileBytes();
        MStatus again;
        EXPECT_EQ(open(writeFile("saved.cvc", saved), again), 1) << again.displayText().toUtf8();
        EXPECT_EQ(open(writeFile("original.cvc", original), again), 1) << again.displayText().toUtf8();
        return true;
    }
};

} // namespace

// Before: a removed record shifted the numbers of later references, one landed on the
// label an input holds in place, and the input's reader took it as its card and deleted
// it ("free(): invalid pointer").
TEST_F(DamagedFiles, RemovedDuplicatedAndSwappedRecordsAreRefusedOrLoadWhole)
{
    populate();
    const std::string original = fileBytes();
    ArchiveSurgery surgery(original);
    ASSERT_TRUE(surgery.ok());
    // The records of the input and constant slots, the inputs and their parts: every
    // object the reader takes, gives up or refers back to.
    const std::set<std::string> kinds = {"SystemInputSignal", "SystemCalculatedConstant", "ACInput", "DCInput",
                                         "ExternalInput", "CalculatedInput", "CalculatedConstant", "InputSignal",
                                         "DCConditioner", "ACConditioner", "ExternalRangeOnly", "Firmware",
                                         "SystemDispatch", "TimeSignal", "Signal", "HardwareSlot"};
    std::vector<int> picked;
    for (int i = 0; i < static_cast<int>(surgery.records().size()); ++i)
        if (kinds.count(surgery.records()[static_cast<std::size_t>(i)].className))
            picked.push_back(i);
    ASSERT_GT(picked.size(), 20u);
    int refused = 0;
    for (int i : picked) {
        const auto& r = surgery.records()[static_cast<std::size_t>(i)];
        const std::string where = r.className + " at " + std::to_string(r.start);
        refused += !openDamaged(surgery.removed(i), original, "removed " + where);
        refused += !openDamaged(surgery.duplicated(i), original, "duplicated " + where);
        for (int j = i + 1; j < static_cast<int>(surgery.records().size()); ++j)
            if (surgery.siblings(i, j)) {
                refused += !openDamaged(surgery.swapped(i, j), original, "swapped " + where);
                break;
            }
        if (HasFailure())
            break;
    }
    EXPECT_GT(refused, 0);
}

TEST_F(DamagedFiles, AFileNamingTheApplicationAsItsConfigurationIsRefusedAndLeavesNothingRegistered)
{
    const std::string original = fileBytes();
    VArchiver out;
    out.openBufferForWrite();
    Text header = app->getModelHeader();
    Text footer = app->getModelFooter();
    Text viewFooter = app->getViewFooter();
    out.putObject(&header);
    out.putObject(app.get()); // the application object in the System's place
    out.putObject(&footer);
    out.putObject(&viewFooter);
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(openDamaged(out.buffer(), original, "the application as the model"));
    // Before: the object read stayed registered, and the next save wrote a file with
    // no configuration that reported success.
    ASSERT_EQ(ApplicationViewManager::getAppClass(), app.get());
    MStatus status;
    const std::filesystem::path saved = dir / "after.cvc";
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(saved.string()), &status), 1);
    EXPECT_EQ(open(saved, status), 1) << status.displayText().toUtf8();
}

TEST_F(DamagedFiles, AnyChangedByteOfASavedFileIsRefusedWithTheFormatError)
{
    populate();
    const std::filesystem::path path = dir / "sealed.cvc";
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string original = fileBytes();
    // A bit flipped inside numbers, texts and record lengths alike: before, a flip
    // inside a number loaded the changed value.
    for (std::size_t at = 12; at < sealed.size(); at += sealed.size() / 97) {
        std::string damaged = sealed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
        ASSERT_FALSE(openDamaged(damaged, original, "byte " + std::to_string(at)));
        MStatus refused;
        open(writeFile("flip.cvc", damaged), refused);
        EXPECT_EQ(refused.getNumber(), 1320);
    }
}

TEST_F(DamagedFiles, CountsThatDisagreeWithTheBoardAndValuesThatAreNoSettingsAreFormatErrors)
{
    const std::string original = fileBytes();
    auto longItem = [](std::int32_t v) {
        std::string s(1, 'L');
        for (int k = 0; k < 4; ++k)
            s.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k)));
        return s;
    };
    auto doubleItem = [](double v) {
        std::string s(1, 'D');
        char b[8];
        std::memcpy(b, &v, 8);
        return s + std::string(b, 8);
    };
    auto replaced = [&](const std::string& from, const std::string& to, bool all) {
        std::string bytes = original;
        std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos);
        while (at != std::string::npos) {
            bytes.replace(at, from.size(), to);
            if (!all)
                break;
            at = bytes.find(from, at + to.size());
        }
        return bytes;
    };
    // The System's board and counts: processor 1, standard A/D, 14 inputs, 8 calculated.
    const std::string board = longItem(1) + longItem(0) + longItem(14) + longItem(8);
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        // Before: loaded, and brought "up" to 30 inputs and 32 constants that were saved.
        {"the processor of the 910 board", replaced(board, longItem(0) + longItem(0) + longItem(14) + longItem(8), false)},
        {"30 inputs on a standard board", replaced(board, longItem(1) + longItem(0) + longItem(30) + longItem(8), false)},
        {"a negative count", replaced(board, longItem(1) + longItem(0) + longItem(-14) + longItem(8), false)},
        // Before: NaN and infinity loaded as the update rate.
        {"NaN rates", replaced(doubleItem(5000.0), doubleItem(std::nan("")), true)},
        {"infinite rates", replaced(doubleItem(5000.0), doubleItem(HUGE_VAL), true)},
        {"rates above their range", replaced(doubleItem(5000.0) + doubleItem(5000.0), doubleItem(9000.0) + doubleItem(9000.0), true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(openDamaged(c.bytes, original, c.what));
        MStatus status;
        open(writeFile("case.cvc", c.bytes), status);
        EXPECT_EQ(status.getNumber(), 1320) << status.displayText().toUtf8();
    }
}

TEST_F(DamagedFiles, AListOfAnotherClassOrAMissingListIsAFormatError)
{
    const std::string original = fileBytes();
    ArchiveSurgery surgery(original);
    ASSERT_TRUE(surgery.ok());
    // The lists the System holds straight in its record, each in turn.
    std::vector<int> lists;
    for (int i = 0; i < static_cast<int>(surgery.records().size()); ++i) {
        const auto& r = surgery.records()[static_cast<std::size_t>(i)];
        if (r.parent >= 0 && surgery.records()[static_cast<std::size_t>(r.parent)].className == "System" &&
            r.className.find("List") != std::string::npos)
            lists.push_back(i);
    }
    ASSERT_GE(lists.size(), 20u);
    for (int i : lists) {
        const auto& r = surgery.records()[static_cast<std::size_t>(i)];
        // A null object in the list's place: before, the valid lists were left null and
        // saved back as nulls.
        std::string missing = original.substr(0, r.start) + "N" + original.substr(r.end);
        // Mend the System's own record length.
        const auto& system = surgery.records()[static_cast<std::size_t>(r.parent)];
        std::uint32_t length = 0;
        for (int k = 0; k < 4; ++k)
            length |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(missing[system.lengthAt + k])) << (8 * k);
        length -= static_cast<std::uint32_t>(r.end - r.start - 1);
        for (int k = 0; k < 4; ++k)
            missing[system.lengthAt + k] = static_cast<char>(length >> (8 * k));
        MStatus status;
        EXPECT_FALSE(openDamaged(missing, original, "no " + r.className));
        open(writeFile("nolist.cvc", missing), status);
        EXPECT_EQ(status.getNumber(), 1320) << r.className << ": " << status.displayText().toUtf8();
    }
}

// "File format error" names the file and where its reading stopped: the record being
// read and the byte, so the operator can tell which file and a support engineer where.
TEST_F(DamagedFiles, TheFormatErrorNamesTheFileAndWhereReadingStopped)
{
    populate();
    const std::string whole = fileBytes();
    RecordingOperator op; // a read that goes further may tell of records it reset
    auto refusal = [&](const std::string& bytes, const std::filesystem::path& path) {
        MStatus status;
        writeFile(path.filename().string(), bytes);
        EXPECT_EQ(open(path, status), 0);
        EXPECT_EQ(status.getNumber(), 1320);
        return status.displayText().toUtf8();
    };
    // A file refused as a whole (its header or its checksum) says why, and names no
    // byte: before, a file damaged or cut short anywhere was told "at byte 12".
    const std::filesystem::path saved = dir / "saved.cvc";
    MStatus saving;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(saved.string()), &saving), 1) << saving.displayText().toUtf8();
    std::ifstream in(saved, std::ios::binary);
    const std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(sealed.size(), 100u);
    std::string flipped = sealed;
    flipped[sealed.size() / 2] = static_cast<char>(flipped[sealed.size() / 2] ^ 0x10);
    std::string otherVersion = sealed;
    otherVersion[8] = 9;
    const struct
    {
        const char* what;
        std::string bytes;
        const char* reason;
    } refusedWhole[] = {
        {"cut short in its middle", sealed.substr(0, sealed.size() / 2), "damaged or incomplete (its checksum"},
        {"cut short by one byte", sealed.substr(0, sealed.size() - 1), "damaged or incomplete (its checksum"},
        {"a byte changed", flipped, "damaged or incomplete (its checksum"},
        {"cut short after its header", sealed.substr(0, 14), "incomplete (it ends before its checksum)"},
        {"cut short in its header", sealed.substr(0, 10), "incomplete (it ends within its header)"},
        {"empty", "", "the file is empty"},
        {"not a configuration", "hello, this is not a configuration", "not a configuration file"},
        {"a format version of another program", otherVersion, "format version (9) this program does not read"},
    };
    for (const auto& c : refusedWhole) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = dir / "whole.cvc";
        const std::string text = refusal(c.bytes, path);
        EXPECT_EQ(text.rfind("File format error: " + path.string() + ": ", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        EXPECT_EQ(text.find("at byte"), std::string::npos) << text;
    }
    std::string text;
    // A byte changed inside the configuration: the record that could not be read.
    const std::filesystem::path damaged = dir / "damaged.cvc";
    bool named = false;
    for (std::size_t at = whole.size() / 3; at < whole.size() && !named; at += 7) {
        std::string bytes = whole;
        bytes[at] = static_cast<char>(0xEE);
        MStatus status;
        writeFile(damaged.filename().string(), bytes);
        if (open(damaged, status) == 1 || status.getNumber() != 1320)
            continue;
        text = status.displayText().toUtf8();
        EXPECT_EQ(text.rfind("File format error: " + damaged.string(), 0), 0u) << text;
        named = text.find("in the record of ") != std::string::npos;
    }
    EXPECT_TRUE(named) << "no refusal named the record it stopped in: " << text;
}
