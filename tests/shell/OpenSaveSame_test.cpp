// A file opened and saved again with no change made is the same file, byte for byte:
// opening normalises nothing the model did not hold already, in total simulation and on
// the controller alike. Before, a new configuration changed on its first open (the
// scope's point range), and on the controller a file's first open changed its channels.

#include "tests/shell/ProgramFixture.h"
#include "tests/support/ArchiveSurgery.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where two files differ: the first byte, and the classes whose records differ.
std::string difference(const std::string& a, const std::string& b)
{
    if (a == b)
        return "none";
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::string out = "from byte " + std::to_string(at);
    std::map<std::string, std::vector<std::string>> recordsA, recordsB;
    const ArchiveSurgery surgeryA(a), surgeryB(b);
    for (const auto& r : surgeryA.records())
        recordsA[r.className].push_back(a.substr(r.start, r.end - r.start));
    for (const auto& r : surgeryB.records())
        recordsB[r.className].push_back(b.substr(r.start, r.end - r.start));
    for (const auto& [cls, list] : recordsA) {
        const auto& other = recordsB[cls];
        int differ = 0;
        for (std::size_t i = 0; i < list.size() && i < other.size(); ++i)
            differ += list[i] != other[i];
        if (differ || list.size() != other.size())
            out += "; " + cls + ": " + std::to_string(differ) + " of " + std::to_string(list.size()) + " differ";
    }
    return out;
}

// A station: its run mode, and the valve cards of its channels.
struct Station
{
    const char* name;
    int runMode;
    int valveCards;
};

class OpenSaveSame : public ::testing::TestWithParam<Station>, protected ProgramOnStation
{
protected:
    void SetUp() override
    {
        const Station& s = GetParam();
        ASSERT_NO_FATAL_FAILURE(startProgram(
            TestStation::withValveCards(TestStation::profile("915", "Standard"), s.valveCards), s.runMode, shellViewRoot));
    }
    void TearDown() override { endProgram(); }

    std::filesystem::path save(const std::string& name)
    {
        const std::filesystem::path path = station->dir() / name;
        MStatus status;
        EXPECT_EQ(app->archiveApplication(Text::fromUtf8(path.string()), &status), 1) << status.displayText().toUtf8();
        return path;
    }
    void open(const std::filesystem::path& path)
    {
        MStatus status;
        EXPECT_EQ(app->restoreApplication(Text::fromUtf8(path.string()), &status), 1) << status.displayText().toUtf8();
        QCoreApplication::processEvents();
        // Nothing changed: File > Open or Exit asks no "Save?" question after it.
        EXPECT_FALSE(app->isChanged()) << "changed by opening " << path.filename();
    }
};

} // namespace

TEST_P(OpenSaveSame, ANewConfigurationOpenedAndSavedIsTheSameFile)
{
    RecordingOperator op;
    const std::filesystem::path first = save("new.cvc");
    // Opened and saved twice: the first open of a file and any later one alike.
    open(first);
    const std::filesystem::path second = save("again.cvc");
    EXPECT_EQ(difference(readFile(first), readFile(second)), "none");
    open(second);
    const std::filesystem::path third = save("third.cvc");
    EXPECT_EQ(difference(readFile(second), readFile(third)), "none");
}

INSTANTIATE_TEST_SUITE_P(Stations, OpenSaveSame,
                         ::testing::Values(Station{"TotalSim", KRMObject::TotalSim, 0},
                                           Station{"TotalSimWithValveCards", KRMObject::TotalSim, 2},
                                           Station{"Controller", KRMObject::RealController, 0},
                                           Station{"ControllerWithValveCards", KRMObject::RealController, 2}),
                         [](const auto& info) { return std::string(info.param.name); });
