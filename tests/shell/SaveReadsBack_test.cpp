// A file that opens saves to a file that opens again to the same configuration, and a
// save that would not read back keeps the file that was there. The damaged files are a
// saved file of every object kind changed as a hostile hand would, its checksum written
// again (ArchiveSurgery): each either is refused, or opens, is saved with File > Save
// and opens again equal.

#include "control/ControlChannel.h"
#include "control/ControllerCtrlChan.h"
#include "control/SystemControlChannel.h"
#include "platform/winkit/VPathString.h"
#include "tests/shell/EveryKind.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/ArchiveSurgery.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SaveReadsBack : public ProgramTest
{
protected:
    // A configuration of every kind, as the program saves it (sealed) and opens it.
    std::string everyKindFile()
    {
        {
            RecordingOperator op;
            const std::string failed = EveryKind::populate(*system());
            EXPECT_TRUE(failed.empty()) << failed;
        }
        const std::filesystem::path path = dir / "every-kind.cvc";
        MStatus status;
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1);
        EXPECT_EQ(open(path, status), 1) << status.displayText().toUtf8();
        return readFile(path);
    }

    // Opens `bytes`; a file that loads is saved with File > Save (over the file it was
    // opened from), and the saved file opens again to the same configuration, without a
    // box. Returns whether the file loaded.
    bool openSaveReopen(const std::string& bytes, const std::string& what)
    {
        SCOPED_TRACE(what);
        const std::filesystem::path path = writeFile("damaged.cvc", bytes);
        MStatus status;
        {
            RecordingOperator op;
            if (open(path, status) != 1)
                return false;
        }
        const std::string loaded = settingsBytes();
        MStatus saved;
        EXPECT_EQ(app->archiveApplication(app->getFileName(), &saved), 1) << saved.displayText().toUtf8();
        RecordingOperator op;
        MStatus again;
        EXPECT_EQ(open(path, again), 1) << again.displayText().toUtf8();
        EXPECT_EQ(settingsBytes(), loaded) << "the saved file does not open to the configuration saved";
        for (const OperatorMessage& m : op.messages)
            ADD_FAILURE() << "the saved file opened with a box: " << m.text.toUtf8();
        return true;
    }

    // The records of class `name` in `s`.
    static std::vector<int> recordsOf(const ArchiveSurgery& s, const std::string& name)
    {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(s.records().size()); ++i)
            if (s.records()[static_cast<std::size_t>(i)].className == name)
                out.push_back(i);
        return out;
    }
};

} // namespace

// Before: the System written in full in place of a slot of a list of slots, or a
// channel's slot holder written in place of one of its mode slots, loaded; the saved
// file was refused at its next open, and saved over the original the configuration
// was gone.
TEST_F(SaveReadsBack, AnObjectOfAnotherClassInAListIsRefusedBeforeItIsMade)
{
    const std::string sealed = everyKindFile();
    const ArchiveSurgery s(sealed);
    ASSERT_TRUE(s.ok());
    const std::vector<int> systems = recordsOf(s, "System");
    const std::vector<int> channelSlots = recordsOf(s, "SystemControlChannel");
    const std::vector<int> modeSlots = recordsOf(s, "SystemControlMode");
    const std::vector<int> meterSlots = recordsOf(s, "SystemMeter");
    ASSERT_FALSE(systems.empty());
    ASSERT_GE(channelSlots.size(), 2u);
    ASSERT_FALSE(modeSlots.empty());
    ASSERT_FALSE(meterSlots.empty());
    struct Shape
    {
        std::string what;
        std::string bytes;
    };
    const auto inPlaceOf = [&](int record, int with) {
        const auto& r = s.records()[static_cast<std::size_t>(record)];
        const auto& w = s.records()[static_cast<std::size_t>(with)];
        return ArchiveSurgery::resealed(s.replaced(r.parent, r.start, r.end, sealed.substr(w.start, w.end - w.start)));
    };
    // The second channel's slot holder written in full where the first channel's first
    // mode slot stands (before it in the stream: its numbers stay those of the file).
    int modeOfFirst = -1;
    for (int m : modeSlots)
        if (s.holds(channelSlots[0], m)) {
            modeOfFirst = m;
            break;
        }
    ASSERT_GE(modeOfFirst, 0);
    const std::vector<Shape> shapes = {
        {"the System in full in place of a meter slot", inPlaceOf(meterSlots[0], systems[0])},
        {"a channel's slot holder in place of a mode slot", inPlaceOf(modeOfFirst, channelSlots[1])},
    };
    for (const Shape& shape : shapes) {
        RecordingOperator op;
        MStatus status;
        EXPECT_NE(open(writeFile("shape.cvc", shape.bytes), status), 1) << shape.what;
        EXPECT_FALSE(status.isOk()) << shape.what;
    }
}

// The shapes a hostile hand makes of a saved file: a reference retargeted, an object
// made a reference to an earlier one, records of a class swapped, a class tag changed.
// Each file that opens saves to a file that opens again equal.
TEST_F(SaveReadsBack, DamagedFilesThatOpenSaveToFilesThatOpenAgainEqual)
{
    const std::string sealed = everyKindFile();
    const ArchiveSurgery s(sealed);
    ASSERT_TRUE(s.ok());
    std::vector<std::pair<std::string, std::string>> shapes;
    const auto add = [&](const std::string& what, const std::string& bytes) {
        shapes.emplace_back(what, ArchiveSurgery::resealed(bytes));
    };
    // Two records of the slots of a kind swapped, by their count.
    for (const char* cls : {"SystemMeter", "PaneModel", "SystemInputSignal", "SystemAction", "SystemOutputSignal"}) {
        const std::vector<int> of = recordsOf(s, cls);
        if (of.size() >= 2 && !s.holds(of[0], of[1]))
            add(std::string(cls) + " 1 and 2 swapped", s.swappedApart(of[0], of[1]));
    }
    EXPECT_GT(shapes.size(), 3u);
    for (const auto& [what, bytes] : shapes) {
        openSaveReopen(bytes, what);
        if (HasFailure())
            break;
    }
}

// A save whose bytes do not read back is not written: the file that was there stays,
// and the operator is told why.
TEST_F(SaveReadsBack, ASaveThatDoesNotReadBackKeepsTheOldFile)
{
    populate();
    const std::filesystem::path path = dir / "kept.cvc";
    MStatus status;
    ASSERT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1);
    const std::string before = readFile(path);
    // A fault of the program that a save would carry to the disk: a list that holds
    // another list where only valid objects stand.
    System& s = *system();
    ASSERT_EQ(s.scopeValidList->addItem(Text(u"Damage"), s.paneList), 1);
    MStatus refused;
    EXPECT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &refused), 0);
    s.scopeValidList->removeItem(s.paneList);
    EXPECT_FALSE(refused.isOk());
    EXPECT_NE(refused.displayText().str().find(u"does not read back"), std::u16string::npos)
        << refused.displayText().toUtf8();
    EXPECT_EQ(readFile(path), before) << "the old file was replaced";
    // Nothing of the check is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind(".cvsave-", 0), std::string::npos) << entry.path();
    // The same configuration, sound again, saves.
    EXPECT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1) << status.displayText().toUtf8();
    EXPECT_EQ(open(path, status), 1) << status.displayText().toUtf8();
}

// The moves of the structural mutator leave a stream that still walks whole, and what
// the rest of it names stays named: an object made a reference renumbers the objects
// after it, a swap apart mends the lengths around both records.
TEST_F(SaveReadsBack, TheHostileMovesKeepTheRestOfTheStreamAsItWas)
{
    const std::string sealed = everyKindFile();
    const ArchiveSurgery s(sealed);
    ASSERT_TRUE(s.ok());
    const auto& records = s.records();
    // Every reference of the stream with the class it names.
    const auto namedClasses = [](const ArchiveSurgery& a) {
        std::vector<std::string> out;
        for (int i = 0; i < static_cast<int>(a.records().size()); ++i)
            for (const ArchiveSurgery::Item& item : a.items(i))
                if (item.tag == 'R' && item.value < a.records().size())
                    out.push_back(a.records()[item.value].className);
        return out;
    };
    // A slot of an output (one whose classes the stream knows already) made a reference
    // to the first slot.
    const std::vector<int> outputs = recordsOf(s, "SystemOutputSignal");
    ASSERT_GE(outputs.size(), 2u);
    std::vector<int> pair = {outputs[0], -1};
    for (std::size_t k = 1; k < outputs.size() && pair[1] < 0; ++k)
        if (s.definesNoClass(outputs[k]))
            pair[1] = outputs[k];
    ASSERT_GE(pair[1], 0);
    const ArchiveSurgery made(s.madeReference(pair[1], pair[0]));
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.records().size(), records.size() - static_cast<std::size_t>(s.subtreeSize(pair[1])));
    const std::vector<std::string> before = namedClasses(s);
    const std::vector<std::string> after = namedClasses(made);
    // The references inside the record are gone; the others still name the System
    // (every object's owner).
    long systemInside = 0;
    for (int k = pair[1]; k < pair[1] + s.subtreeSize(pair[1]); ++k)
        for (const ArchiveSurgery::Item& item : s.items(k))
            systemInside += item.tag == 'R' && item.value == 1 ? 1 : 0;
    EXPECT_EQ(std::count(after.begin(), after.end(), "System"),
              std::count(before.begin(), before.end(), "System") - systemInside);
    // Two mode slots of different channels swapped: each stands where the other stood,
    // and every record around them still walks.
    const std::vector<int> modes = recordsOf(s, "SystemControlMode");
    int first = -1;
    int second = -1;
    for (int a : modes)
        for (int b : modes)
            if (first < 0 && a < b && !s.siblings(a, b) && !s.holds(a, b)) {
                first = a;
                second = b;
            }
    ASSERT_GE(first, 0);
    const ArchiveSurgery swapped(s.swappedApart(first, second));
    ASSERT_TRUE(swapped.ok());
    EXPECT_EQ(swapped.records().size(), records.size());
    EXPECT_EQ(swapped.bytes().size(), sealed.size());
}
