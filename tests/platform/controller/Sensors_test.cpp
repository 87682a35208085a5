/*
 * Checks the sensor lists and records, the calibration data, the load path sets, some text helpers
 * and the message log, mostly against the shipped data folder. Records are plain byte buffers, so
 * the tests read fields at fixed offsets, written as numbers to make a shifted layout show. Lists,
 * calibration handles and name arrays are handed back to the library after use. The data folder is
 * a setting shared by the calls, so a test that changes it midway sets it again before it reads
 * shipped data.
 */
#include "ControllerFixture.h"

#include "platform/controller/SensorDatabase.h"

#include <cstring>
#include <vector>

namespace {

// Copies the bytes out instead of casting the pointer, as a field need not be aligned for its
// type. The bounds are not checked: the offset plus the size of T must lie within the record.
template <class T> T at(const std::vector<unsigned char>& record, int offset)
{
    T value;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// Reads UTF-16 units of two bytes each up to a terminator or the field's end. A field without a
// terminator gives all its characters, so a text one shorter than the field proves that it was
// terminated.
std::string textAt(const std::vector<unsigned char>& record, int offset, int chars)
{
    std::u16string text;
    for (int i = 0; i < chars; ++i) {
        const auto c = at<char16_t>(record, offset + 2 * i);
        if (!c)
            break;
        text += c;
    }
    return utf16::toUtf8(text);
}
} // namespace

class SensorTest : public ControllerFixture
{
};

TEST_F(SensorTest, ListsSensorsAndRangesInDatabaseOrder)
{
    int16_t status = -1;
    KrmList* dc = SnGetDCSensors(0, u"Force", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names(dc), (std::vector<std::string>{"Load Cell 100 kN", "Load Cell 25 kN"}));
    EXPECT_EQ(ListLength(dc), 2);
    SnFreeList(dc);
    SnFreeList(dc); // freed twice: nothing happens
    EXPECT_EQ(ListLength(dc), 0) << "a freed list is not touched";
    EXPECT_EQ(ListIteratorNext(dc), nullptr);

    KrmList* ac = SnGetACSensors(0, u"Length", &status);
    EXPECT_EQ(names(ac), (std::vector<std::string>{"LVDT 100 mm", "LVDT 25 mm"}));
    SnFreeList(ac);
    KrmList* ext = SnExtGetSensors(0, u"Force", &status);
    EXPECT_EQ(names(ext), (std::vector<std::string>{"Load Washer 50 kN"}));
    // Lists of external sensors have a release call of their own.
    SnExtFreeList(ext);

    KrmList* ranges = SnGetRanges(0, u"Load Cell 100 kN", u"Force", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(names(ranges), (std::vector<std::string>{"100 kN", "50 kN", "25 kN", "10 kN"}));
    EXPECT_EQ(utf16::toUtf8(ListFindIth(ranges, 0, &status)), "100 kN");
    // Positions count from 0, so the four ranges end at 3 and position 4 is the first one outside.
    EXPECT_EQ(ListFindIth(ranges, 4, &status), nullptr);
    EXPECT_NE(status, 0);
    SnFreeList(ranges);

    // A load cell that exists is still not found when asked for under another dimension: name and
    // dimension must both fit.
    const struct
    {
        const char16_t* sensor;
        const char16_t* dimension;
    } missing[] = {{u"No Such Sensor", u"Force"}, {u"Load Cell 100 kN", u"Length"}, {u"Thermocouple K", u""}};
    for (const auto& m : missing) {
        // Set to success before each call, so that a failure status left by the round before
        // cannot stand in for this one's.
        status = 0;
        EXPECT_EQ(SnGetRanges(0, m.sensor, m.dimension, &status), nullptr);
        EXPECT_EQ(status, KRM_NOT_FOUND) << utf16::toUtf8(m.sensor);
    }
    EXPECT_EQ(SnExtGetRanges(0, u"Load Cell 100 kN", u"", &status), nullptr) << "not an external sensor";
}

TEST_F(SensorTest, ConditionedRecordHoldsTheRangeAtItsOffsets)
{
    // Eight bytes more than a record, all 0xAB, so that a write beyond its end can be seen.
    std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE + 8, 0xAB);
    ASSERT_EQ(SnGetSensor(0, record.data(), u"Load Cell 100 kN", u"50 kN"), 1);
    EXPECT_FLOAT_EQ(at<float>(record, 276), 50.0f);
    EXPECT_FLOAT_EQ(at<float>(record, 280), 0.0f);
    // The field's 70 characters take 140 bytes, from 284 up to the date at 424. In the same way
    // the 21 characters at 598 end where the serial number begins, at 640.
    EXPECT_EQ(textAt(record, 284, 70), "kN");
    EXPECT_EQ(at<int32_t>(record, 424), 1764158400) << "2025-11-26 noon UTC";
    EXPECT_EQ(at<int32_t>(record, 428), 11262);
    EXPECT_EQ(textAt(record, 598, 21), "LC-100K");
    EXPECT_EQ(textAt(record, 640, 32), "LC100-22871");
    EXPECT_FLOAT_EQ(at<float>(record, 2580), 1.1190f);
    EXPECT_EQ(at<int16_t>(record, 2584), 0);
    EXPECT_EQ(at<int16_t>(record, 2586), 7);
    EXPECT_FLOAT_EQ(at<float>(record, 2588), 10.0f);
    EXPECT_EQ(at<int16_t>(record, 2598), 3);
    EXPECT_EQ(at<int16_t>(record, 2608), 2) << "DC preamplifier gain";
    EXPECT_FLOAT_EQ(at<float>(record, 2652), 8.0125f);
    EXPECT_FLOAT_EQ(at<float>(record, 2656), -8.0093f);
    for (int i = KRM_SENSOR_RECORD_SIZE; i < KRM_SENSOR_RECORD_SIZE + 8; ++i)
        EXPECT_EQ(record[static_cast<std::size_t>(i)], 0xAB) << "nothing written past the record";

    ASSERT_EQ(SnGetSensor(0, record.data(), u"LVDT 100 mm", u"25 mm"), 1);
    // Offset 2608 depends on the kind of sensor: a float phase here, but a 16-bit preamplifier
    // gain in the DC record above. Reading it needs the kind to be known first.
    EXPECT_FLOAT_EQ(at<float>(record, 2608), 12.5f) << "AC phase";
    EXPECT_FLOAT_EQ(at<float>(record, 2612), 1.0f) << "AC calibration factor";

    // An unknown range and a missing record both give 0, where a filled record gives 1.
    EXPECT_EQ(SnGetSensor(0, record.data(), u"LVDT 100 mm", u"7 mm"), 0);
    EXPECT_EQ(SnGetSensor(0, nullptr, u"LVDT 100 mm", u"25 mm"), 0);
}

TEST_F(SensorTest, ExternalRecordHoldsTheRangeAtItsOffsets)
{
    std::vector<unsigned char> record(KRM_EXT_SENSOR_RECORD_SIZE + 8, 0xAB);
    ASSERT_EQ(SnExtGetSensor(0, record.data(), u"Load Washer 50 kN", u"20 kN"), 1);
    // The range is 20 kN; the inversion is carried by the sign of the full scale, so code that
    // needs the size must take its absolute value.
    EXPECT_FLOAT_EQ(at<float>(record, 276), -20.0f) << "an inverted sensor";
    // Here the unit starts two bytes later than in the conditioned record and has 69 characters:
    // 286 + 138 again ends at the date at 424.
    EXPECT_EQ(textAt(record, 286, 69), "kN");
    EXPECT_EQ(textAt(record, 514, 21), "LW-50");
    EXPECT_EQ(textAt(record, 556, 32), "LW50-40392");
    for (int i = KRM_EXT_SENSOR_RECORD_SIZE; i < KRM_EXT_SENSOR_RECORD_SIZE + 8; ++i)
        EXPECT_EQ(record[static_cast<std::size_t>(i)], 0xAB);
    EXPECT_EQ(SnExtGetSensor(0, record.data(), u"Load Cell 100 kN", u"100 kN"), 0) << "not external";
}

TEST_F(SensorTest, OverlongTextsAreCutAndTerminatedWithinTheirFields)
{
    const auto data = dir / "data";
    // Every text is longer than its field. The 300 characters of the unit must become 69 and a
    // terminator; one more would run into the date behind it.
    writeText(data / "sensors.ini", "[DC:Long]\nDimension=Force\nUnit=" + std::string(300, 'u') +
                                        "\nModel=" + std::string(100, 'm') + "\nSerial=" + std::string(100, 's') +
                                        "\nRange1=1 kN|1|0|2026-01-01\n[EXT:LongExt]\nDimension=Force\nUnit=" +
                                        std::string(300, 'u') + "\nModel=" + std::string(100, 'm') +
                                        "\nRange1=r|1|0|2026-01-01\n");
    krm_test::setDataDir(data);
    std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE);
    ASSERT_EQ(SnGetSensor(0, record.data(), u"Long", u"1 kN"), 1);
    EXPECT_EQ(textAt(record, 284, 70), std::string(69, 'u'));
    EXPECT_EQ(at<int32_t>(record, 424), 1767268800) << "the date after the unit is intact";
    EXPECT_EQ(textAt(record, 598, 21), std::string(20, 'm'));
    EXPECT_EQ(textAt(record, 640, 32), std::string(31, 's'));

    std::vector<unsigned char> ext(KRM_EXT_SENSOR_RECORD_SIZE);
    ASSERT_EQ(SnExtGetSensor(0, ext.data(), u"LongExt", u"r"), 1);
    EXPECT_EQ(textAt(ext, 286, 69), std::string(68, 'u'));
    EXPECT_EQ(at<int32_t>(ext, 424), 1767268800);
    EXPECT_EQ(textAt(ext, 514, 21), std::string(20, 'm'));

    // Without a database every list call fails with a status.
    krm_test::setDataDir(dir / "nowhere");
    // Starts as success, so the failure has to be set by the call itself.
    int16_t status = 0;
    EXPECT_EQ(SnGetDCSensors(0, u"Force", &status), nullptr);
    EXPECT_EQ(status, KRM_FILE_NOT_FOUND);
}

TEST_F(SensorTest, CalibrationLoadPathSetsAndTexts)
{
    int16_t status = -1, cal = 0, optional = -1;
    CalCreate(&cal, &status);
    CalRetrieveData(cal, &status);
    ASSERT_EQ(status, 0);
    int32_t code = 0;
    float a = 0, b = 0;
    CalGetADCal(cal, 32, &code, &a, &b, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(a, 1.0f, 0.01f);
    EXPECT_NEAR(b, 1.0f, 0.01f);
    EXPECT_GT(code, 0);
    // The shipped calibration holds an entry for 32 but none for 33, which is reported as not
    // found rather than filled with defaults.
    CalGetADCal(cal, 33, &code, &a, &b, &status);
    EXPECT_EQ(status, KRM_NOT_FOUND);
    CalGetDACal(cal, 10, &code, &a, &b, &status);
    EXPECT_EQ(status, 0);
    CalGetOptDacStatus(cal, &optional, &status);
    EXPECT_EQ(optional, 1);
    CalFree(cal);

    // This folder has no calibration data, so creating the handle is not enough: the failure comes
    // from retrieving. The handle is freed all the same.
    krm_test::setDataDir(dir);
    CalCreate(&cal, &status);
    CalRetrieveData(cal, &status);
    EXPECT_EQ(status, KRM_FILE_NOT_FOUND);
    CalFree(cal);
    krm_test::setDataDir(krm_test::shippedDataDir());

    char16_t** sets = LPKDataSetNameArray();
    std::vector<std::string> setNames;
    // The array ends with a null pointer. The names are copied out first, because the destroy call
    // below ends the life of the library's own texts.
    for (char16_t** name = sets; *name; ++name)
        setNames.push_back(utf16::toUtf8(*name));
    LPKDataSetNameArrayDestroy(sets);
    ASSERT_EQ(setNames.size(), 3u);
    EXPECT_EQ(setNames[0], "Frame 250 kN Standard Grips");
    const std::u16string first = utf16::fromUtf8(setNames[0]);
    LpkStiffSetDataSetName(first.c_str(), &status);
    EXPECT_EQ(status, 0);
    char16_t description[16];
    // Sixteen characters take 15 of the description and the terminator. Unlike a profile read,
    // this cut is no error: the status stays 0.
    LpkStiffGetDataSetDesc(first.c_str(), description, 16, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(utf8(description), "Load frame 250 ");
    LpkStiffSetDataSetName(u"Gone", &status);
    EXPECT_EQ(status, KRM_NOT_FOUND);
    // The buffer still holds the text from before, so the empty result shows that a failed call
    // clears it.
    LpkStiffGetDataSetDesc(u"Gone", description, 16, &status);
    EXPECT_EQ(status, KRM_NOT_FOUND);
    EXPECT_EQ(utf8(description), "");
    LpkStiffSetDataSetName(u"", &status);
    EXPECT_EQ(status, 0) << "no correction";

    char16_t language[80];
    IntlCVLanguageStrW(language, 80);
    EXPECT_EQ(utf8(language), "English");
    char16_t date[80];
    // This is noon UTC on 26 November 2025. Only the ten characters of the date are compared, not
    // the time of day that may follow.
    IntlConvDateTimeW(1764158400, date, 80);
    EXPECT_EQ(utf8(date).substr(0, 10), "11/26/2025");
    char16_t path[KRM_PATH_LENGTH];
    // The slash becomes an underscore, so the two dots are mere characters of a file name and the
    // path stays in the users folder.
    SaGetUserConfigName(u"../maria", path, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::filesystem::path(utf8(path)), dir / "config" / "users" / ".._maria.cvc");
}

TEST_F(SensorTest, MessageLogWritesTimestampedLinesToTheChosenFile)
{
    const auto file = dir / "krm.log";
    int16_t status = -1;
    MlFileW(utf16::fromUtf8(file.string()).c_str(), 1, &status);
    EXPECT_EQ(status, 0);
    MlWriteMessageW(u"CV", 73, u"Configuration File %s", u"corv915.c04");
    // 12.25 lies exactly between two results with one decimal and goes to the even one, 12.2,
    // padded to five characters. The %hs takes a narrow string within the wide format.
    MlWriteMessageW(u"CV", 73, u"%d of %5.1f%% %hs", 3, 12.25, "done");
    MlFileW(u"", 1, &status);
    MlWriteMessageW(u"CV", 73, u"not in the file");
    const std::string text = readText(file);
    EXPECT_NE(text.find("[CV] 73 Configuration File corv915.c04\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[CV] 73 3 of  12.2% done\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("not in the file"), std::string::npos);
    EXPECT_EQ(text.substr(0, 2), "20") << "lines start with the date";
    // All three messages are kept in the log that the tests read, also the one written after the
    // file was given up.
    EXPECT_EQ(krm_test::logLines().size(), 3u);

    // The log's folders are not made for it: a path in a missing folder is reported when the file
    // is chosen, not at the first message.
    MlFileW(utf16::fromUtf8((dir / "no" / "such" / "folder.log").string()).c_str(), 1, &status);
    EXPECT_EQ(status, KRM_WRITE_FAILED);
    MlScreen(1, &status);
    EXPECT_EQ(status, 0);
    MlScreen(0, &status);
}
