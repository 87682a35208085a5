// Values changed in a saved file whose checksum was written again afterwards (a hand
// edit, a tool): a count that disagrees with its list is a format error, and an object
// that the read has to put back to None is named in the one box of that read. The
// file holds an object of every kind; the program holds another configuration.

#include "tests/shell/ProgramFixture.h"
#include "tests/support/ArchiveSurgery.h"
#include "tests/shell/EveryKind.h"
#include "tests/support/ScriptedOperator.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::string longItem(std::int32_t v)
{
    std::string s(1, 'L');
    for (int k = 0; k < 4; ++k)
        s.push_back(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * k)));
    return s;
}

class DamagedValues : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_EQ(EveryKind::populate(*system()), "");
        const std::filesystem::path path = dir / "every-kind.cvc";
        MStatus status;
        ASSERT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1);
        std::ifstream in(path, std::ios::binary);
        sealed = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(open(path, status), 1) << status.displayText().toUtf8();
        kinds = EveryKind::heldKinds(*system());
        auto* stroke = cvCast<SensorInputSignal>(
            cvCast<SystemInputSignal>(system()->inputHardwareList->getItemAt(0))->getHeldSignal());
        ASSERT_NE(stroke, nullptr);
        strokeSensor = stroke->getSensorName();
        ASSERT_FALSE(strokeSensor.isEmpty());
        // The program then holds another configuration: a new one.
        ASSERT_EQ(app->newConfiguration(&status), 1);
        letGo();
    }

    // `sealed` with `from` replaced by `to` (once, or everywhere), its checksum written again.
    std::string edited(const std::string& from, const std::string& to, bool everywhere = false) const
    {
        std::string bytes = sealed;
        std::size_t at = bytes.find(from);
        EXPECT_NE(at, std::string::npos);
        for (; at != std::string::npos; at = everywhere ? bytes.find(from, at + to.size()) : std::string::npos)
            bytes.replace(at, from.size(), to);
        return ArchiveSurgery::resealed(bytes);
    }

    std::string sealed;
    std::vector<std::string> kinds;
    Text strokeSensor; // the sensor of input 1, "Stroke"
};

} // namespace

// Before: a count changed in the file loaded without a word; the mode slots followed a
// smaller count of modes per channel and the PIDF, CASC and CLC modes were gone, and
// the counts of outputs and meters were saved back as read while the lists held more.
TEST_F(DamagedValues, CountsThatDisagreeWithTheirListsAreAFormatError)
{
    // The board (processor 1, standard A/D) and the fifteen counts as written.
    const std::vector<std::int32_t> counts = {1, 0, 14, 8, 6, 8, 8, 1, 2, 15, 16, 10, 4, 1, 3, 2, 5};
    std::string written;
    for (std::int32_t v : counts)
        written += longItem(v);
    ASSERT_NE(sealed.find(written), std::string::npos) << "the System's counts as this test expects them";
    struct Case
    {
        const char* what;
        std::size_t index; // in `counts`
        std::int32_t value;
    } cases[] = {
        {"no outputs", 4, 0},         {"one output more", 4, 7},     {"no control channels", 8, 0},
        {"one channel", 8, 1},   {"no modes per channel", 9, 0}, {"3 modes per channel", 9, 3},
        {"16 modes per channel", 9, 16}, {"9 actions", 11, 9},       {"3 meters", 12, 3},
        {"no scope", 13, 0},          {"one pane", 15, 1},           {"6 blank pane lines", 16, 6},
    };
    const std::string onScreen = settingsBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string changed;
        for (std::size_t i = 0; i < counts.size(); ++i)
            changed += longItem(i == c.index ? c.value : counts[i]);
        MStatus status;
        EXPECT_EQ(open(writeFile("counts.cvc", edited(written, changed)), status), 0);
        EXPECT_EQ(status.getNumber(), 1320) << status.displayText().toUtf8();
        EXPECT_EQ(settingsBytes(), onScreen) << "the configuration on screen stays as it was";
    }
    // The file as written loads with every object it holds.
    MStatus status;
    ASSERT_EQ(open(writeFile("whole.cvc", edited(written, written)), status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(EveryKind::heldKinds(*system()), kinds);
}

// One bit changed in the name of Stroke's sensor: the file loads, Stroke goes back to
// None since no such sensor exists, and the one box of the read says so by name.
TEST_F(DamagedValues, AnInputPutBackToNoneByTheReadIsNamedInItsOneBox)
{
    auto utf16 = [](const Text& text) {
        const std::u16string s = text.str();
        std::string bytes;
        for (char16_t c : s) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        return bytes;
    };
    const std::string name = utf16(strokeSensor);
    std::string other = name;
    other[0] = static_cast<char>(other[0] ^ 0x01);
    ScriptedOperator op;
    op.expect(MessageAnswer::Ok, u"Stroke: ");
    MStatus status;
    ASSERT_EQ(open(writeFile("sensor.cvc", edited(name, other, true)), status), 1) << status.displayText().toUtf8();
    ASSERT_EQ(op.messages().size(), 1u) << "one box for the read";
    const std::string told = op.messages()[0].text.toUtf8();
    EXPECT_NE(told.find("Stroke: "), std::string::npos) << told;
    EXPECT_NE(told.find("it was set to None."), std::string::npos) << told;
    // What the box says is what the configuration holds; nothing else changed kind.
    std::vector<std::string> expected = kinds;
    expected[static_cast<std::size_t>(std::find_if(expected.begin(), expected.end(),
                                                   [](const std::string& k) { return k.rfind("Input 1:", 0) == 0; }) -
                                      expected.begin())] = "Input 1: InputSignal None";
    EXPECT_EQ(EveryKind::heldKinds(*system()), expected);
}

// Before: a text whose record version was damaged (an input's name) loaded without a
// word and the input was saved nameless. Every refusal of the read reaches its one box,
// which names the file.
TEST_F(DamagedValues, ADamagedTextIsToldInTheReadsOneBoxNamingTheFile)
{
    const ArchiveSurgery s(sealed);
    ASSERT_TRUE(s.ok());
    // The name text of the first DC input.
    int text = -1;
    for (int i = 0; text < 0 && i < static_cast<int>(s.records().size()); ++i)
        if (s.records()[static_cast<std::size_t>(i)].className == "DCInput")
            for (const auto& item : s.items(i))
                if (text < 0 && item.record >= 0 && s.records()[static_cast<std::size_t>(item.record)].className == "Text")
                    text = item.record;
    ASSERT_GE(text, 0);
    const auto version = s.items(text).at(0);
    ASSERT_EQ(version.tag, 'L');
    const std::filesystem::path path = writeFile("nameless.cvc", ArchiveSurgery::resealed(s.withValue(version.start, 7)));
    RecordingOperator op;
    MStatus status;
    const int loaded = open(path, status);
    const std::string told = loaded ? (op.messages.size() == 1 ? op.messages[0].text.toUtf8() : std::string())
                                    : status.displayText().toUtf8();
    EXPECT_EQ(op.messages.size(), loaded ? 1u : 0u) << "one box for the read";
    EXPECT_NE(told.find("Invalid version of object Text."), std::string::npos) << told;
    EXPECT_NE(told.find(path.string()), std::string::npos) << told;
}

// Before: a refused file showed the read's notices in a box of their own, and then the
// refusal ("Error 1", or a message that did not say which file). Now the read shows
// nothing itself: the refusal the caller shows says what went wrong and names the file.
TEST_F(DamagedValues, ARefusedFileGivesOneStatusNamingTheFile)
{
    const ArchiveSurgery s(sealed);
    ASSERT_TRUE(s.ok());
    int system = -1;
    for (int i = 0; system < 0 && i < static_cast<int>(s.records().size()); ++i)
        if (s.records()[static_cast<std::size_t>(i)].className == "System")
            system = i;
    ASSERT_GE(system, 0);
    // The System's own version follows the KRMObject record it starts with.
    ArchiveSurgery::Item systemVersion;
    for (const auto& item : s.items(system))
        if (systemVersion.tag == 0 && item.tag == 'L' && item.value == 2)
            systemVersion = item;
    ASSERT_EQ(systemVersion.tag, 'L');
    struct Case
    {
        const char* what;
        std::string bytes; // empty: no file at all
        const char* says;
    } cases[] = {
        {"the System's version damaged", ArchiveSurgery::resealed(s.withValue(systemVersion.start, 9)),
         "Invalid version of object"},
        {"the file cut short", sealed.substr(0, sealed.size() / 2), "File format error"},
        {"a checksum that does not fit", s.withValue(systemVersion.start, 9), "File format error"},
        {"no file", std::string(), "Error Opening File"},
    };
    const std::string onScreen = settingsBytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path path = c.bytes.empty() ? dir / "missing.cvc" : writeFile("refused.cvc", c.bytes);
        RecordingOperator op;
        MStatus status;
        EXPECT_EQ(open(path, status), 0);
        EXPECT_TRUE(op.messages.empty()) << op.messages.front().text.toUtf8();
        const std::string told = status.displayText().toUtf8();
        EXPECT_NE(told.find(c.says), std::string::npos) << told;
        EXPECT_NE(told.find(path.string()), std::string::npos) << told;
        EXPECT_EQ(told.find("Error 1"), std::string::npos) << told;
        EXPECT_EQ(settingsBytes(), onScreen);
    }
}

// Before: a view font size of 268,435,464 in the window records hung the program at
// full CPU. A size out of reason is damage of the window records: the file's
// configuration loads, its windows are reset and the box says so.
TEST_F(DamagedValues, AViewFontSizeOutOfReasonResetsTheWindows)
{
    const ArchiveSurgery s(sealed);
    ASSERT_TRUE(s.ok());
    for (const char* kind : {"CorvantaViews", "CVConfigPreview"}) {
        SCOPED_TRACE(kind);
        int views = -1;
        for (int i = 0; views < 0 && i < static_cast<int>(s.records().size()); ++i)
            if (s.records()[static_cast<std::size_t>(i)].className == kind)
                views = i;
        ASSERT_GE(views, 0);
        // The face name is the record's last text; the point size follows it.
        const std::vector<ArchiveSurgery::Item> items = s.items(views);
        std::size_t face = items.size();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].tag == 'S')
                face = i;
        ASSERT_LT(face + 1, items.size());
        ASSERT_EQ(items[face + 1].tag, 'L');
        for (std::uint32_t size : {268435464u, 0x80000000u}) {
            RecordingOperator op;
            MStatus status;
            ASSERT_EQ(open(writeFile("font.cvc", ArchiveSurgery::resealed(s.withValue(items[face + 1].start, size))),
                           status),
                      1)
                << status.displayText().toUtf8();
            ASSERT_EQ(op.messages.size(), 1u);
            EXPECT_NE(op.messages[0].text.toUtf8().find("windows were reset"), std::string::npos)
                << op.messages[0].text.toUtf8();
            EXPECT_EQ(EveryKind::heldKinds(*system()), kinds);
        }
    }
}
