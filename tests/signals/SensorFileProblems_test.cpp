// What of the sensor database cannot be used is told to the operator in a box when the
// sensors are offered (the "Assign Sensor" dialog builds its list), naming the file,
// the line and the key; the rest of the file is still offered. Before, such a value
// was taken (a calibration factor of 0, a polarity of 7, a full scale next to nothing,
// a coarse gain below 0, a filter or summing gain below 0, a range without a name, an
// offset or a date, two ranges of one name, a unit of another dimension or of none), or
// the sensor was left out with no word (a dimension the program does not have, none at
// all, a file that is missing, unreadable, a pipe or a folder).

#include "signals/ACInput.h"
#include "signals/DCInput.h"
#include "tests/signals/CondInputFixture.h"
#include "tests/support/RecordedMessages.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class SensorFileProblems : public CondInputTest
{
protected:
    // The sensors the AC input of Length is offered, and the boxes told while they were.
    std::vector<std::u16string> offered(std::vector<std::string>& told)
    {
        RecordedMessages messages;
        ACInput input(system.get(), 5, nullptr, &length, nullptr, 0.0f, 0.0f, 0);
        detachFromSystemLists(*system, &input);
        OneOfList* list = input.getSensorList();
        std::vector<std::u16string> names = list ? namesOf(*list) : std::vector<std::u16string>{};
        input.freeSensorList();
        told = messages.utf8();
        return names;
    }
    std::filesystem::path file() const { return dir / "sensors.ini"; }
};

bool holds(const std::vector<std::u16string>& names, const std::u16string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST_F(SensorFileProblems, AValueOutOfReasonIsToldWithItsFileLineAndKeyAndTheRestIsOffered)
{
    // The bad sensor's section follows the good ones: its header, Dimension, Unit, then
    // the line of the value.
    const int header = static_cast<int>(std::count(kSensors.begin(), kSensors.end(), '\n')) + 1;
    auto bad = [](const std::string& dimension, const std::string& more, const std::string& range) {
        return "[AC:Bad]\nDimension=" + dimension + "\nUnit=mm\n" + more + "Range1=" + range + "\n";
    };
    const struct
    {
        const char* what;
        std::string section;
        int line; // after the header
        const char* key;
        bool offered = false; // a sensor of a unit not its dimension's is offered, and refused when assigned
    } cases[] = {
        {"a calibration factor of 0", bad("Length", "ACCalFactor=0\n", "10 mm|10|0|2025-01-01"), 3, "ACCalFactor 0"},
        {"a calibration factor below 0", bad("Length", "ACCalFactor=-2.5\n", "10 mm|10|0|2025-01-01"), 3,
         "ACCalFactor -2.5"},
        {"a transducer polarity of 7", bad("Length", "XducerPolarity=7\n", "10 mm|10|0|2025-01-01"), 3,
         "XducerPolarity 7"},
        {"a full scale of 1e-30", bad("Length", "", "10 mm|1e-30|0|2025-01-01"), 3, "Range1's full scale"},
        {"a full scale of 1e-45", bad("Length", "", "10 mm|1e-45|0|2025-01-01"), 3, "Range1's full scale"},
        {"a coarse gain of -1", bad("Length", "CoarseGain=-1\n", "10 mm|10|0|2025-01-01"), 3, "CoarseGain -1"},
        {"a range's coarse gain of -1", bad("Length", "", "10 mm|10|0|2025-01-01|-1"), 3, "Range1's coarse gain -1"},
        {"a dimension the program does not have", bad("Frobs", "", "10 mm|10|0|2025-01-01"), 1,
         "Dimension \"Frobs\""},
        {"no Dimension key", "[AC:Bad]\nUnit=mm\nRange1=10 mm|10|0|2025-01-01\n", 0,
         "the sensor \"Bad\" has no Dimension key"},
        {"a filter of -3", bad("Length", "Filter=-3\n", "10 mm|10|0|2025-01-01"), 3, "Filter -3 is below 0"},
        {"a summing gain of -5", bad("Length", "SummingGain=-5\n", "10 mm|10|0|2025-01-01"), 3,
         "SummingGain -5 is below 0"},
        {"a range with no name", bad("Length", "", "|10|0|2025-01-01"), 3, "Range1's name is empty"},
        {"a range of only its name and full scale", bad("Length", "", "10 mm|10"), 3,
         "Range1 \"10 mm|10\" has no offset and no calibration date"},
        {"two ranges of one name", bad("Length", "Range2=10 mm|20|0|2025-01-01\n", "10 mm|10|0|2025-01-01"), 3,
         "Range2's name \"10 mm\" stands again (first as Range1)"},
        {"a unit the dimension does not have",
         "[AC:Bad]\nDimension=Length\nUnit=furlong\nRange1=10 furlong|10|0|2025-01-01\n", 2,
         "Unit \"furlong\" of the sensor \"Bad\" is no unit of Length (", true},
        {"a unit of another dimension", "[AC:Bad]\nDimension=Length\nUnit=kN\nRange1=10 kN|10|0|2025-01-01\n", 2,
         "Unit \"kN\" of the sensor \"Bad\" is a unit of Force, not of Length (", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeSensors(kSensors + c.section);
        std::vector<std::string> told;
        const std::vector<std::u16string> names = offered(told);
        EXPECT_TRUE(holds(names, u"Stroke")) << "the rest of the file is offered";
        EXPECT_EQ(holds(names, u"Bad"), c.offered);
        ASSERT_EQ(told.size(), 1u) << "told in one box";
        const std::string where = file().string() + ", line " + std::to_string(header + c.line) + ": ";
        EXPECT_NE(told[0].find(where + c.key), std::string::npos) << told[0];
        // Told once: the dialog opened again on the same file asks nothing.
        offered(told);
        EXPECT_TRUE(told.empty()) << told.front();
    }
    // A file taken whole tells nothing.
    writeSensors(kSensors);
    std::vector<std::string> told;
    EXPECT_TRUE(holds(offered(told), u"Stroke"));
    EXPECT_TRUE(told.empty()) << told.front();
}

// A file that cannot be taken at all is told with its name and why; a pipe never holds
// the program up.
TEST_F(SensorFileProblems, AMissingUnreadablePipeOrFolderDatabaseIsTold)
{
    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"missing", [] {}, "does not exist"},
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }, "is not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(file()); }, "is not a regular file"},
        {"unreadable", [&] { writeSensors(std::string("\x89PNG\r\n\x1a\n\x01\x02\n")); }, "line 1: neither"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A good file in between: a pipe and a folder are told alike.
        std::filesystem::remove_all(file());
        writeSensors(kSensors);
        std::vector<std::string> told;
        offered(told);
        std::filesystem::remove_all(file());
        c.make();
        EXPECT_FALSE(holds(offered(told), u"Stroke"));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(file().string()), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(c.why), std::string::npos) << told[0];
    }
}
