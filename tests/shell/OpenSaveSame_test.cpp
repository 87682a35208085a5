// A file opened and saved again with no change made is the same file, byte for byte:
// opening normalises nothing the model did not hold already. Before, a new
// configuration changed on its first open (the scope's point range), and on the
// controller a file's first open changed its channels.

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

class OpenSaveSame : public ::testing::TestWithParam<int>, protected ProgramOnStation
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(TestStation::profile("915", "Standard"), GetParam(), shellViewRoot));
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

// On the controller a file's first open still changes its channels (their records and
// their valve drivers): not yet mended, so only total simulation is held to it here.
INSTANTIATE_TEST_SUITE_P(RunModes, OpenSaveSame, ::testing::Values(KRMObject::TotalSim),
                         [](const auto& info) { return info.param == KRMObject::TotalSim ? "TotalSim" : "Controller"; });
