#pragma once
// SensorRecord: reading the fields of a sensor record as the sensor files give it (a
// conditioned sensor's range record and an external sensor's record alike): numbers
// at their byte offsets and UTF-16 texts (little-endian) in fields of a fixed room. A
// number the record does not hold whole reads as zero; a text ends with the record.

#include "platform/parameters/DimId.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace SensorRecord {

// The fields both kinds of record hold at the same place.
constexpr std::size_t kFullScaleAt = 276;
constexpr std::size_t kOffsetAt = 280;
constexpr std::size_t kCalDateAt = 424;
constexpr std::size_t kCalWordAt = 428;

// A text field: its offset and its room in characters, the terminator included.
struct TextField
{
    std::size_t offset;
    std::size_t chars;
};

template <class T> T valueAt(const std::vector<unsigned char>& record, std::size_t offset)
{
    T v{};
    if (offset + sizeof v <= record.size())
        std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
}

inline float floatAt(const std::vector<unsigned char>& record, std::size_t offset)
{
    return valueAt<float>(record, offset);
}

inline int16_t shortAt(const std::vector<unsigned char>& record, std::size_t offset)
{
    return valueAt<int16_t>(record, offset);
}

inline int32_t longAt(const std::vector<unsigned char>& record, std::size_t offset)
{
    return valueAt<int32_t>(record, offset);
}

// A text field, ending at its terminator or at the end of its field.
inline Text textAt(const std::vector<unsigned char>& record, TextField field)
{
    std::u16string text;
    for (std::size_t i = 0; i < field.chars; ++i) {
        const std::size_t at = field.offset + 2 * i;
        if (at + 2 > record.size())
            break;
        const char16_t c = static_cast<char16_t>(record[at] | (record[at + 1] << 8));
        if (c == u'\0')
            break;
        text.push_back(c);
    }
    return Text(std::move(text));
}

// Where a record names the sensor's unit: a conditioned sensor's range record and an
// external sensor's record.
constexpr TextField kCondUnitField{284, 70};
constexpr TextField kExtUnitField{286, (kCalDateAt - 286) / 2};

// The factor that takes amounts of the sensor's unit (a record's full scale) into the
// storage unit of the signal's dimension: a 1000 lbf range is a 4.448 kN range. 1 for a
// record that names no unit of the dimension (such a sensor is refused before its values
// are used). Full scales are spans around the card offset (volts), so they convert by
// the factor alone.
double storageFactor(const Text& unit, const DimId& dimension);
double storageFactor(const Text& unit, const Text& dimensionName);

// The card offset (volts) of a record's range, the card reading the storage unit. The
// card reads (V - offset) x fullScale / 10: the full scale converts by the factor, and
// where the zeros of the two units differ (degF and degC) the shift between them goes
// into the offset, so that every voltage reads the record's value in the storage unit
// (a -500..500 degF range reads -17.78 degC at 0 V and 260 degC at 10 V). The record's
// own offset when the units share their zero, or the full scale is 0.
float storedOffset(const std::vector<unsigned char>& record, const Text& unit, const DimId& dimension);
float storedOffset(const std::vector<unsigned char>& record, const Text& unit, const Text& dimensionName);
// The same for a sensor's `offset` (volts) and `fullScale` already in the storage unit
// (negative for an inverted sensor), its values in `unit` (a temporary sensor's).
float shiftedOffset(float offset, double fullScale, const UnitId& unit, const DimId& dimension);

// A number of the record, an amount of the sensor's unit, in the storage unit.
inline float storedAt(const std::vector<unsigned char>& record, std::size_t offset, double factor)
{
    return static_cast<float>(floatAt(record, offset) * factor);
}

// Refuses with message 1234 "Sensor Not Found", followed by why the database holds no
// such sensor when the database knows (its file refused, or the line of the sensor
// that holds a value out of reason); 0.
int refuseNotFound(bool external, const Text& sensor, MStatus* out);

// Refuses a sensor whose records give its values in `unit`, no unit of the signal's
// `dimension` (message 1237, naming sensor, unit and dimension); 0.
int refuseUnit(const Text& sensor, const Text& unit, const Text& dimension, MStatus* out);

// Tells the operator, in a box, what of the sensor database cannot be used: the file
// refused or not there, each sensor left out with the file, line and key, and each
// sensor of a dimension the program does not have. Told when the sensors are offered,
// once for each state of the file (nothing is told while it stays as it was told).
void tellFileProblems();

} // namespace SensorRecord
