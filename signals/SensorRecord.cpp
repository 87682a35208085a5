/*
 * Converts the values of a sensor record to the storage unit of a signal's dimension and reports
 * sensors that cannot be used. The overloads taking a dimension name look it up and pass on to
 * those taking a DimId. storedOffset reads offset and full scale from the record, scales the
 * latter with storageFactor and leaves the shift between the units' zeros to shiftedOffset. The
 * refuse functions return 0 in every case, so a caller can return their result directly.
 */
#include "signals/SensorRecord.h"

#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"
#include "platform/parameters/Dimension.h"
#include "platform/parameters/Range.h"

#include <array>
#include <cmath>

namespace SensorRecord {

double storageFactor(const Text& unit, const DimId& dimension)
{
    if (dimension.isNone() || unit.isEmpty())
        return 1.0;
    const UnitId from = dimension.findUnit(unit);
    const UnitId storage = dimension.storageUnit();
    if (from.isNone() || storage.isNone() || from == storage)
        return 1.0;
    // Converted as a difference, without the shift of the zeros: 1 degF gives 0.5556 degC, not
    // -17.22.
    const double factor = Range::convert(1.0, from, storage, true);
    return std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
}

double storageFactor(const Text& unit, const Text& dimensionName)
{
    return storageFactor(unit, Dimension::find(dimensionName));
}

float storedOffset(const std::vector<unsigned char>& record, const Text& unit, const DimId& dimension)
{
    const float offset = floatAt(record, kOffsetAt);
    if (dimension.isNone() || unit.isEmpty())
        return offset;
    return shiftedOffset(offset, floatAt(record, kFullScaleAt) * storageFactor(unit, dimension),
                         dimension.findUnit(unit), dimension);
}

float shiftedOffset(float offset, double fullScale, const UnitId& unit, const DimId& dimension)
{
    const UnitId storage = dimension.storageUnit();
    if (unit.isNone() || storage.isNone() || unit == storage || unit.dimensionIndex() != dimension.index())
        return offset;
    // Where the sensor's zero lies in the storage unit.
    const double shift = Range::convert(0.0, unit, storage, false);
    // Full scale is the divisor below, so 0 must leave here. With a full scale of 277.78 degC (500
    // degF), a shift of -17.78 and an offset of 0, the result is 177.8 / 277.78 = 0.64 V.
    if (!std::isfinite(shift) || shift == 0.0 || !std::isfinite(fullScale) || fullScale == 0.0)
        return offset;
    // (V - offset') x FS / 10 = (V - offset) x FS / 10 + shift.
    const double moved = offset - 10.0 * shift / fullScale;
    return std::isfinite(moved) ? static_cast<float>(moved) : offset;
}

float storedOffset(const std::vector<unsigned char>& record, const Text& unit, const Text& dimensionName)
{
    return storedOffset(record, unit, Dimension::find(dimensionName));
}

int refuseNotFound(bool external, const Text& sensor, MStatus* out)
{
    MStatus refusal(1234);
    std::array<char16_t, 1024> why{};
    SnGetProblemW(external ? 1 : 0, sensor.gets(), why.data(), static_cast<int16_t>(why.size()));
    // Ends the text within the buffer even if the reason fills it.
    why.back() = u'\0';
    if (why[0] != u'\0')
        refusal << "\n" << why.data() << ".";
    MStatus::handleIt(refusal, out);
    return 0;
}

int refuseUnit(const Text& sensor, const Text& unit, const Text& dimension, MStatus* out)
{
    std::u16string text = Text::resource(1237).str();
    // Each pass fills the first %s still left, so the message must name sensor, unit and dimension
    // in that order.
    for (const Text& arg : {sensor, unit, dimension}) {
        const std::size_t at = text.find(u"%s");
        if (at != std::u16string::npos)
            text.replace(at, 2, arg.str());
    }
    MStatus refusal(1237);
    refusal.setText(Text(text));
    MStatus::handleIt(refusal, out);
    return 0;
}

void tellFileProblems()
{
    static Text told;
    // Each dimension with its units, so that a sensor's unit is checked too.
    const std::u16string known = Dimension::unitTable();
    std::vector<char16_t> buffer(16384);
    SnGetFileProblemsW(known.c_str(), buffer.data(), static_cast<int32_t>(buffer.size()));
    const Text problems(buffer.data());
    if (problems == told)
        return;
    // An empty text is remembered too, so problems that go away and come back are told again.
    told = problems;
    if (problems.isEmpty())
        return;
    MStatus status(1);
    status << Text(u"Not every sensor of the sensor database can be assigned:\n") << problems;
    status.display();
}

} // namespace SensorRecord
