// The sensor database as a file from outside: values out of reason leave their sensor
// out with the file and line named, a file that is no regular file or far too large is
// refused with its reason, and a lab's database of tens of thousands of sensors is
// taken whole.
#include "ControllerFixture.h"

#include "platform/controller/krmfiles.h"

#include "platform/controller/SensorDatabase.h"

#include <cstring>
#include <functional>
#include <sys/stat.h>

namespace {

std::string problem(bool external, const char16_t* sensor)
{
    char16_t buffer[512] = {};
    SnGetProblemW(external ? 1 : 0, sensor, buffer, 512);
    return utf16::toUtf8(buffer);
}

std::string cell(const std::string& name, const std::string& range, const std::string& more = "")
{
    return "[DC:" + name + "]\nDimension=Force\nUnit=kN\n" + more + "Range1=" + range + "\n";
}

} // namespace

class SensorFilesTest : public ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        data = dir / "data";
        std::filesystem::create_directories(data);
        krm_test::setDataDir(data);
    }
    std::filesystem::path data;
};

// Each sensor holds one value out of reason behind a good one: the bad sensor is left
// out and its reason names the file and the line; the good one is taken.
TEST_F(SensorFilesTest, ASensorWithAValueOutOfReasonIsLeftOutWithItsFileAndLine)
{
    struct Case
    {
        const char* what;
        std::string section; // the bad sensor "Bad", written after the good sensor's 4 lines
        int line;
        const char* named;
    } cases[] = {
        {"full scale nan", cell("Bad", "10 kN|nan|0.0|2025-01-01"), 8, "Range1's full scale \"nan\""},
        {"full scale 3e38", cell("Bad", "10 kN|3e38|0.0|2025-01-01"), 8, "Range1's full scale \"3e38\""},
        {"full scale missing", cell("Bad", "10 kN"), 8, "Range1's full scale \"\""},
        {"full scale 0", cell("Bad", "10 kN|0|0.0|2025-01-01"), 8, "Range1's full scale 0 is not above 0"},
        {"full scale below 0", cell("Bad", "10 kN|-10|0.0|2025-01-01"), 8, "Range1's full scale -10 is not above 0"},
        {"offset inf", cell("Bad", "10 kN|10|inf|2025-01-01"), 8, "Range1's offset \"inf\""},
        {"date overflow", cell("Bad", "10 kN|10|0.0|-2147483648-01-01"), 8, "calibration date \"-2147483648-01-01\""},
        {"date after 2037", cell("Bad", "10 kN|10|0.0|2038-01-20"), 8, "calibration date"},
        {"date 30 February", cell("Bad", "10 kN|10|0.0|2025-02-30"), 8, "calibration date"},
        {"coarse gain beyond 16 bits", cell("Bad", "10 kN|10|0.0|2025-01-01|70000"), 8, "coarse gain \"70000\""},
        {"gain with junk", cell("Bad", "10 kN|10|0.0|2025-01-01", "FineGain=1.2abc\n"), 8, "FineGain \"1.2abc\""},
        {"a key twice", cell("Bad", "10 kN|10|0.0|2025-01-01", "Unit=N\n"), 8, "Unit stands again (first on line 7)"},
        {"the sensor twice", cell("Good", "20 kN|20|0.0|2025-01-01"), 5, "the sensor \"Good\" stands again (first on line 1)"},
        {"calibration factor 0", cell("Bad", "10 kN|10|0.0|2025-01-01", "ACCalFactor=0\n"), 8, "ACCalFactor 0 is not above 0"},
        {"polarity 7", cell("Bad", "10 kN|10|0.0|2025-01-01", "XducerPolarity=7\n"), 8, "XducerPolarity 7 is neither"},
        {"coarse gain -1", cell("Bad", "10 kN|10|0.0|2025-01-01", "CoarseGain=-1\n"), 8, "CoarseGain -1 is below 0"},
        {"full scale 1e-30", cell("Bad", "10 kN|1e-30|0.0|2025-01-01"), 8, "Range1's full scale 1e-30 is smaller than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(data / "sensors.ini", cell("Good", "10 kN|10|0.0|2025-01-01") + c.section);
        int16_t status = -1;
        KrmList* list = SnGetDCSensors(0, u"Force", &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(names(list), std::vector<std::string>{"Good"});
        SnFreeList(list);
        std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE);
        EXPECT_EQ(SnGetSensor(0, record.data(), u"Good", u"10 kN"), 1) << "the good sensor is the first";
        const std::string bad = problem(false, std::string(c.what) == "the sensor twice" ? u"Good" : u"Bad");
        const std::string where = (data / "sensors.ini").string() + ", line " + std::to_string(c.line) + ": ";
        EXPECT_NE(bad.find(where), std::string::npos) << bad;
        EXPECT_NE(bad.find(c.named), std::string::npos) << bad;
        EXPECT_TRUE(problem(true, u"Bad").empty()) << "no external sensor of that name was refused";
    }
    // The largest values within reason are taken, and give the record what the file says.
    writeText(data / "sensors.ini", cell("Edge", "big|1e7|-10|2037-12-31|32767|1e6|-2147483648"));
    std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE);
    ASSERT_EQ(SnGetSensor(0, record.data(), u"Edge", u"big"), 1) << problem(false, u"Edge");
    float fullScale = 0;
    int32_t date = 0;
    std::memcpy(&fullScale, record.data() + SensorDatabase::kFullScale, sizeof fullScale);
    std::memcpy(&date, record.data() + SensorDatabase::kCalDate, sizeof date);
    EXPECT_EQ(fullScale, 1e7f);
    EXPECT_EQ(date, 2145873600); // 2037-12-31 12:00 UTC
}

// A database that cannot be taken at all is named with its reason; a pipe or a device
// never holds up the library.
TEST_F(SensorFilesTest, ADatabaseThatIsNoRegularFileOrFarTooLargeIsRefusedWithItsReason)
{
    const auto file = data / "sensors.ini";
    struct Case
    {
        const char* what;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); }, "is not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(file); }, "is not a regular file"},
        {"beyond the limit", [&] { std::filesystem::resize_file((writeText(file, ""), file), SensorDatabase::kMaxBytes + 1); },
         "is larger than 64 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        c.make();
        int16_t status = 0;
        EXPECT_EQ(SnGetDCSensors(0, u"Force", &status), nullptr);
        EXPECT_NE(status, 0);
        const std::string why = problem(false, u"Load Cell 100 kN");
        EXPECT_NE(why.find(file.string() + " " + c.why), std::string::npos) << why;
    }
    // A file of which nothing reads as a sensor database (another file saved under its
    // name) is no empty database: it is named with the first line that is neither a
    // section nor a key.
    std::filesystem::remove_all(file);
    writeText(file, "; sensors\n\x89PNG\r\n\x1a\n\x01\x02 binary=\n");
    const std::string unreadable = problem(false, u"Load Cell 100 kN");
    EXPECT_NE(unreadable.find(file.string() + ", line 2: neither a sensor's section nor a key"), std::string::npos)
        << unreadable;
    // No file at all: a sensor asked for is missing with its file, which is named.
    std::filesystem::remove_all(file);
    EXPECT_EQ(problem(false, u"Load Cell 100 kN"), file.string() + " does not exist: there is no sensor to assign");
}

// Tens of thousands of sensors (a file of several megabytes) are taken whole; the last
// of them gives its record like the first.
TEST_F(SensorFilesTest, ALabsDatabaseOfTensOfThousandsOfSensorsIsTaken)
{
    constexpr int kSensors = 40000;
    std::string text;
    for (int n = 1; n <= kSensors; ++n)
        text += "[DC:Cell " + std::to_string(n) +
                "]\nDimension=Force\nUnit=kN\nModel=LC-100K\nSerial=LC" + std::to_string(n) +
                "\nDeltaK=0.0\nFineGain=1.1184\nSummingGain=0\nCoarseGain=6\nExcitation=10.0\n"
                "Range1=100 kN|100|0.0|2025-11-26|6|1.1184|11261\nRange2=50 kN|50|0.0|2025-11-26|7|1.1190|11262\n\n";
    ASSERT_GT(text.size(), std::size_t(8) << 20);
    writeText(data / "sensors.ini", text);
    int16_t status = -1;
    KrmList* list = SnGetDCSensors(0, u"Force", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ListLength(list), kSensors);
    SnFreeList(list);
    std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE);
    EXPECT_EQ(SnGetSensor(0, record.data(), u"Cell 40000", u"50 kN"), 1);
    float fullScale = 0;
    std::memcpy(&fullScale, record.data() + SensorDatabase::kFullScale, sizeof fullScale);
    EXPECT_EQ(fullScale, 50.0f);
}
