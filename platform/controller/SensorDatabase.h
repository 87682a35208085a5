#pragma once
// The sensor database: the station's transducers with their ranges, read from the
// file sensors.ini of the data folder, and the byte records of one range that the
// program reads at fixed offsets.
//
// File format: one section per sensor, "[AC:name]", "[DC:name]" or "[EXT:name]", with
// the keys Dimension, Unit, Model, Serial, the card settings (DeltaK, FineGain,
// SummingGain, CoarseGain, Excitation, XducerPolarity, Filter, ACPhase, ACCalFactor,
// PreampGain, ShuntPos, ShuntNeg) and the ranges in order, Range1, Range2, ...:
//   RangeN = name | full scale | offset (V) | calibration date YYYY-MM-DD
//            [| coarse gain | fine gain | second calibration word]
//
// A lab's database may hold tens of thousands of sensors: files up to kMaxBytes are
// taken. A sensor whose section holds a value out of reason (no Dimension, a full scale
// that is not a finite number within kMaxFullScale, a date outside 1970-2037, a gain
// beyond its field, a gain step, summing gain or filter below zero, a polarity other
// than 0 or 1, a calibration factor not above zero, a range without a name, offset or
// date, two ranges of one name, a key twice) is left out, and the reason, naming the file and the line, is
// kept for whoever asks for that sensor (problem()). A file that cannot be taken at
// all (a device, a pipe, larger than kMaxBytes) gives a database that holds no sensor
// and says why.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class SensorDatabase
{
public:
    enum class Kind { AC, DC, External };

    struct Range
    {
        std::u16string name;
        float fullScale = 0.0f;
        float offset = 0.0f;
        int32_t calDate = 0;
        int32_t calWord = 0;
        int16_t coarseGain = 0;
        float fineGain = 0.0f;
    };
    struct Sensor
    {
        Kind kind = Kind::AC;
        std::u16string name, dimension, unit, model, serial;
        float deltaK = 0, fineGain = 0, excitation = 0, acPhase = 0, acCalFactor = 1, shuntPos = 0, shuntNeg = 0;
        int16_t summingGain = 0, coarseGain = 0, xducerPolarity = 0, filter = 0, preampGain = 0;
        std::vector<Range> ranges;
        int dimensionLine = 0; // the line of the Dimension key (the section's when none)
        int unitLine = 0;      // the line of the Unit key (the section's when none)
    };
    // A dimension of the program with the symbols of its units (none: not checked).
    struct KnownDimension
    {
        std::u16string name;
        std::vector<std::u16string> units;
    };

    // Field offsets of the records (little-endian). Text fields are UTF-16 and always
    // terminated within their field.
    struct Field
    {
        int offset;
        int chars; // for texts: characters including the terminator
    };
    static constexpr Field kSensorName{0, 64}, kRangeName{128, 32}, kDimension{192, 32};
    static constexpr int kCardType = 256, kRangeIndex = 258;
    static constexpr int kFullScale = 276, kOffset = 280, kCalDate = 424, kCalWord = 428;
    static constexpr Field kUnit{284, 70}, kModel{598, 21}, kSerial{640, 32};
    static constexpr int kDeltaK = 2576, kFineGain = 2580, kSummingGain = 2584, kCoarseGain = 2586,
                         kExcitation = 2588, kXducerPolarity = 2596, kFilter = 2598, kACPhase = 2608,
                         kPreampGain = 2608, kACCalFactor = 2612, kShuntPos = 2652, kShuntNeg = 2656;
    static constexpr Field kExtUnit{286, 69}, kExtModel{514, 21}, kExtSerial{556, 32};

    static constexpr std::size_t kMaxBytes = std::size_t(64) << 20;
    // The largest full scale (in the sensor's unit) and offset (V) a range may give.
    static constexpr float kMaxFullScale = 1.0e7f;
    static constexpr float kMaxOffset = 10.0f;
    // The smallest full scale (its size, in the sensor's unit) a range may give.
    static constexpr float kMinFullScale = 1.0e-6f;

    static SensorDatabase load(const std::filesystem::path& file);
    // The database of a sensors.ini text; `fileName` names the file in the reasons.
    static SensorDatabase parse(std::string_view text, const std::string& fileName = "sensors.ini");
    // The database of a file that could not be read (`status` of regularfile::read):
    // no sensor, not loaded, and the reason when the file exists but was refused.
    static SensorDatabase refused(const std::filesystem::path& file, int16_t status);

    bool loaded() const { return loaded_; }
    // Why the sensor of that name is not in the database: the file's refusal, or the
    // line of the sensor's section that holds a value out of reason; empty when no
    // reason is known (the sensor is simply not there).
    std::string problem(bool external, std::u16string_view name) const;
    // Every reason kept: the file's refusal or one line per sensor left out.
    const std::vector<std::string>& problems() const { return problems_; }
    // What the operator is told of the file: every reason kept (a file that does not
    // exist too), then each sensor whose Dimension is none of `knownDimensions`
    // (compared without regard to case), with its line.
    std::vector<std::string> fileProblems(const std::vector<std::u16string>& knownDimensions) const;
    // As above, and each sensor whose Unit is none of its dimension's units (an exact
    // match, else the only one without regard to case), naming the dimension the unit
    // belongs to when it is another's.
    std::vector<std::string> fileProblems(const std::vector<KnownDimension>& known) const;
    std::size_t size() const { return sensors_.size(); }
    // Names of the sensors of the given kinds, in file order; an empty dimension
    // matches every sensor.
    std::vector<std::u16string> sensorNames(bool external, int cardKind, std::u16string_view dimension) const;
    // The conditioned (AC or DC) or external sensor of that name and dimension.
    const Sensor* find(bool external, std::u16string_view name, std::u16string_view dimension) const;
    const Range* findRange(const Sensor& sensor, std::u16string_view range) const;

    // Fill a record of KRM_SENSOR_RECORD_SIZE or KRM_EXT_SENSOR_RECORD_SIZE bytes.
    static void fillConditioned(const Sensor& sensor, const Range& range, unsigned char* record);
    static void fillExternal(const Sensor& sensor, const Range& range, unsigned char* record);

private:
    struct LeftOut
    {
        bool external;
        std::u16string name;
        std::size_t problem; // index into problems_
    };
    bool loaded_ = false;
    std::vector<Sensor> sensors_;
    std::vector<LeftOut> leftOut_;
    std::vector<std::string> problems_;
    std::string refusal_;
    std::string fileName_;
};
