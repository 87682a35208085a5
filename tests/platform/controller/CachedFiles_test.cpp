// The profile and the sensor database are parsed once and kept while their files stay
// as they were: a file changed in any way (rewritten in place, even at the same size
// and at once, replaced, removed) is read anew by the next call.
#include "ControllerFixture.h"

#include "platform/controller/CachedFile.h"
#include "platform/controller/FileStamp.h"
#include "platform/controller/IniDocument.h"
#include "platform/controller/SteadyFiles.h"

#include <cstdio>
#include <vector>

namespace {


// How a file is changed behind the library's back.
enum class Change { InPlaceSameSize, InPlaceLonger, Replaced, Removed };

// The name serves twice: PrintTo shows it in failure messages, and the suite's name generator
// makes it the suffix of each test name.
struct ChangeCase
{
    Change change;
    const char* name;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct, pointer included.
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Changes the file directly on disk, without a call into the library, so the library can learn of
// it only by looking at the file again. The text is ignored for Removed.
void change(const std::filesystem::path& path, Change how, const std::string& text)
{
    switch (how) {
    case Change::InPlaceSameSize:
    case Change::InPlaceLonger:
        // Both in-place cases run the same code; whether the size changes depends on the text the
        // caller passes. The unnamed stream is destroyed at the end of the statement, so the text
        // is written out before the function returns.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        break;
    case Change::Replaced: {
        // The new file is made beside the old one because a rename cannot cross file systems. The
        // path then names a different file, where the in-place cases keep the same one.
        const auto temp = path.string() + ".new";
        std::ofstream(temp, std::ios::binary) << text;
        std::filesystem::rename(temp, path);
        break;
    }
    case Change::Removed:
        std::filesystem::remove(path);
        break;
    }
}

class CachedFilesTest : public ControllerFixture, public ::testing::WithParamInterface<ChangeCase>
{
protected:
    // The length of the channel count sets the file size: "2" and "4" give files of equal size,
    // "14" one byte more.
    std::string profileText(const std::string& channels) const
    {
        return "[Corvanta_Section]\nProgram_Run_Mode=Total_Sim\n[Control_Channel_Section]\nNumber_of_Channels=" +
               channels + "\n";
    }
    // One force sensor with a single range. "Cell A" and "Cell B" give files of equal size, "Cell
    // Long" one three bytes longer.
    std::string sensorsText(const std::string& name) const
    {
        return "[DC:" + name + "]\nDimension=Force\nUnit=kN\nRange1=1 kN|1|0|2026-01-01\n";
    }
    int16_t channels(std::u16string& value)
    {
        char16_t buffer[80] = {};
        // Starts at a value that is not success, so a call that leaves the status alone cannot
        // pass for a good read. The zeroed buffer likewise leaves an empty string if nothing is
        // written into it.
        int16_t status = -1;
        ProfReadStringW(u"Control_Channel_Section", u"Number_of_Channels", buffer, 80, &status);
        value = buffer;
        return status;
    }
};

} // namespace

TEST_P(CachedFilesTest, AProfileChangedBehindTheLibrarysBackIsReadAnew)
{
    writeText(profile, profileText("2"));
    std::u16string value;
    // This first read gives the library a parsed profile to keep; without it the later read would
    // prove nothing about a stale copy.
    ASSERT_EQ(channels(value), 0);
    ASSERT_EQ(value, u"2");
    // Read again and again while it stands as it is.
    ASSERT_EQ(channels(value), 0);
    const Change how = GetParam().change;
    // From "2" to "4" the size stays the same and no time is left between read and write, so
    // neither the size nor a coarse time stamp need show the change.
    change(profile, how, profileText(how == Change::InPlaceLonger ? "14" : "4"));
    if (how == Change::Removed) {
        EXPECT_EQ(channels(value), KRM_FILE_NOT_FOUND) << "a named profile that is gone is not read from memory";
        EXPECT_EQ(value, u"");
        return;
    }
    ASSERT_EQ(channels(value), 0);
    EXPECT_EQ(value, how == Change::InPlaceLonger ? u"14" : u"4");
}

TEST_P(CachedFilesTest, ASensorDatabaseChangedBehindTheLibrarysBackIsReadAnew)
{
    const auto data = dir / "data";
    writeText(data / "sensors.ini", sensorsText("Cell A"));
    // Replaces the shipped data folder that the fixture set; TearDown undoes it.
    krm_test::setDataDir(data);
    int16_t status = -1;
    KrmList* before = SnGetDCSensors(0, u"Force", &status);
    EXPECT_EQ(names(before), std::vector<std::string>{"Cell A"});
    // The caller owns the list and frees it after use, before the file is changed.
    SnFreeList(before);

    const Change how = GetParam().change;
    change(data / "sensors.ini", how, sensorsText(how == Change::InPlaceLonger ? "Cell Long" : "Cell B"));
    KrmList* after = SnGetDCSensors(0, u"Force", &status);
    if (how == Change::Removed) {
        // A missing database gives a null list and not an empty one, so this branch has nothing to
        // free.
        EXPECT_EQ(after, nullptr);
        EXPECT_EQ(status, KRM_FILE_NOT_FOUND);
        return;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names(after), std::vector<std::string>{how == Change::InPlaceLonger ? "Cell Long" : "Cell B"});
    SnFreeList(after);
    // SnGetSensor fills a buffer that the caller provides, so it is given the full record size
    // even though no sensor is expected.
    std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE);
    // Looks the sensor up by name as well as through the list, so a stale copy behind either call
    // would show. The return value 0 means that no such sensor was found.
    EXPECT_EQ(SnGetSensor(0, record.data(), u"Cell A", u"1 kN"), 0) << "the old sensor is gone with its file";
}

// In a SteadyFiles scope (a configuration being read) each file is taken as it stood when
// first asked for; the profile keys the library writes are read back at once; the next
// look-up after the scope sees the change.
TEST_P(CachedFilesTest, InASteadyScopeAFileIsTakenAsItStoodAndTheLibrarysOwnWritesAreReadBack)
{
    const auto data = dir / "data";
    writeText(data / "sensors.ini", sensorsText("Cell A"));
    krm_test::setDataDir(data);
    writeText(profile, profileText("2"));
    const Change how = GetParam().change;
    int16_t status = -1;
    std::u16string value;
    {
        // The scope lasts as long as this object, up to the closing brace of the block.
        const SteadyFiles steady;
        KrmList* first = SnGetDCSensors(0, u"Force", &status);
        EXPECT_EQ(names(first), std::vector<std::string>{"Cell A"});
        SnFreeList(first);
        // Both files must be read once before they are changed: the scope holds a file as of its
        // first reading, so a first reading after the change would give the new text.
        ASSERT_EQ(channels(value), 0);
        change(data / "sensors.ini", how, sensorsText("Cell B"));
        change(profile, how, profileText("4"));
        KrmList* again = SnGetDCSensors(0, u"Force", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(names(again), std::vector<std::string>{"Cell A"}) << "one version of the file throughout the scope";
        SnFreeList(again);
        // Holds for Removed too: inside the scope the profile still answers with success after its
        // file is gone.
        EXPECT_EQ(channels(value), 0);
        EXPECT_EQ(value, u"2");
        // Removed is left out because the write starts from the profile on disk, and here there is
        // none.
        if (how != Change::Removed) {
            // The library's own write reads the file as it now is, and is read back.
            ProfWriteStringW(u"Corvanta_Section", u"Current_File", u"a.cvc", &status);
            ASSERT_EQ(status, 0);
            char16_t buffer[80] = {};
            ProfReadStringW(u"Corvanta_Section", u"Current_File", buffer, 80, &status);
            EXPECT_EQ(std::u16string(buffer), u"a.cvc");
            // The write ends the hold on the old profile text: the same look-up that gave "2" a
            // moment ago now gives "4", still inside the scope.
            EXPECT_EQ(channels(value), 0);
            EXPECT_EQ(value, u"4") << "the write took the profile as it is on disk";
        }
    }
    // The steady object is destroyed by now, so this look-up goes by the files on disk again.
    KrmList* after = SnGetDCSensors(0, u"Force", &status);
    if (how == Change::Removed) {
        EXPECT_EQ(after, nullptr);
        EXPECT_EQ(status, KRM_FILE_NOT_FOUND);
        EXPECT_EQ(channels(value), KRM_FILE_NOT_FOUND);
        return;
    }
    EXPECT_EQ(names(after), std::vector<std::string>{"Cell B"}) << "the scope is over: the change is seen";
    SnFreeList(after);
    EXPECT_EQ(channels(value), 0);
    EXPECT_EQ(value, u"4");
}

// Each TEST_P above runs once per value, three tests by four changes. The generated names must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, CachedFilesTest,
                         ::testing::Values(ChangeCase{Change::InPlaceSameSize, "InPlaceSameSize"},
                                           ChangeCase{Change::InPlaceLonger, "InPlaceLonger"},
                                           ChangeCase{Change::Replaced, "Replaced"},
                                           ChangeCase{Change::Removed, "Removed"}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerFixture, ACachedFileIsMadeOnceWhileItsTextStaysAndAgainWhenItChanges)
{
    const auto path = dir / "table.ini";
    writeText(path, "[A]\nKey=1\n");
    CachedFile<IniDocument> cache;
    int made = 0;
    // Counts its own runs, so the test can tell a kept document from one that was parsed again
    // with the same content.
    auto parse = [&made](const std::string& text) {
        ++made;
        return IniDocument::parse(text);
    };
    std::shared_ptr<const IniDocument> first, again;
    ASSERT_EQ(cache.get(path, parse, first), 0);
    ASSERT_EQ(cache.get(path, parse, again), 0);
    EXPECT_EQ(made, 1);
    // Compares the two pointers, not the contents, so two equal but separate documents would fail.
    EXPECT_EQ(first, again) << "the same document, not a copy";

    // Rewritten with the same text: nothing to make again.
    writeText(path, "[A]\nKey=1\n");
    // The file was written anew but its text is equal, so the cache keeps its document: the text
    // decides, not the act of writing.
    ASSERT_EQ(cache.get(path, parse, again), 0);
    EXPECT_EQ(made, 1);

    writeText(path, "[A]\nKey=2\n");
    ASSERT_EQ(cache.get(path, parse, again), 0);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(again->value("A", "Key"), "2");
    // The new document is a separate object; the old one lives on through the shared pointer in
    // first and is not altered.
    EXPECT_EQ(first->value("A", "Key"), "1") << "a holder keeps what it was given";

    std::filesystem::remove(path);
    EXPECT_EQ(cache.get(path, parse, again), KRM_FILE_NOT_FOUND);
    // A failed get clears the caller's pointer, so no document from an earlier call is left in it.
    EXPECT_EQ(again, nullptr);
    writeText(path, "[A]\nKey=2\n");
    // The text equals the one parsed before the removal, yet it is parsed again: a missing file
    // also makes the cache drop what it held.
    ASSERT_EQ(cache.get(path, parse, again), 0);
    EXPECT_EQ(made, 3) << "a file that was gone is read again when it comes back";
}

TEST_F(ControllerFixture, AFileJustWrittenIsNotTrustedByItsStampAlone)
{
    const auto path = dir / "fresh.ini";
    writeText(path, "x");
    const auto stamp = FileStamp::of(path);
    ASSERT_TRUE(stamp.has_value());
    // A stamp counts as settled only when it is old enough that a later write would get a
    // different one. Until then an equal stamp does not prove equal content.
    EXPECT_FALSE(stamp->settledBefore(FileStamp::now())) << "a change in the same clock step would not show";
    timespec later = FileStamp::now();
    // Moves the compared time forward instead of sleeping, so the test stays quick.
    later.tv_sec += 3;
    EXPECT_TRUE(stamp->settledBefore(later));
    EXPECT_FALSE(FileStamp::of(dir / "missing.ini").has_value());
}

TEST(IniDocument, KeysAreFoundByIndexIgnoringCaseTheFirstOfTwoCountingAndFollowEveryChange)
{
    // Section One holds the same key twice, differing only in case, and a comment line shaped like
    // a key, which must not be found as one.
    IniDocument doc = IniDocument::parse("[One]\nKey=1\nkey=second\n; Note=comment\n[Two]\nKey=2\nOther=x\n");
    struct Case
    {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    };
    // Holds the document by reference, so the second call sees the edits made in between.
    auto check = [&doc](const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(doc.value(c.section, c.key), c.value) << c.section << "/" << c.key;
    };
    // The last row guards against an index that simply joins section and key: "One" with "Key" and
    // "OneKey" with "" would both give "OneKey".
    check({{"One", "Key", "1"},
           {"ONE", "KEY", "1"},
           {"one", "Note", std::nullopt},
           {"Two", "key", "2"},
           {"Two", "Other", "x"},
           {"Three", "Key", std::nullopt},
           {"OneKey", "", std::nullopt}});
    // A key added to the first section moves every later line.
    doc.set("One", "Added", "a");
    // Matches the existing Key of section Two despite the case, and so changes its value.
    doc.set("two", "KEY", "22");
    // There is no section Three yet, so set has to add the section along with the key.
    doc.set("Three", "New", "n");
    check({{"One", "Added", "a"},
           {"One", "Key", "1"},
           {"Two", "Key", "22"},
           {"Two", "Other", "x"},
           {"three", "new", "n"}});
    // Parses the written text again, to show that the edits are in the text itself and not just in
    // the index.
    EXPECT_EQ(IniDocument::parse(doc.text()).value("Two", "Other"), "x");
}
