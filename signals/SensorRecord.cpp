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
    const double factor = Range::convert(1.0, from, storage, true);
    return std::isfinite(factor) && factor > 0.0 ? factor : 1.0;
}

double storageFactor(const Text& unit, const Text& dimensionName)
{
    return storageFactor(unit, Dimension::find(dimensionName));
}

int refuseNotFound(bool external, const Text& sensor, MStatus* out)
{
    MStatus refusal(1234);
    std::array<char16_t, 1024> why{};
    SnGetProblemW(external ? 1 : 0, sensor.gets(), why.data(), static_cast<int16_t>(why.size()));
    why.back() = u'\0';
    if (why[0] != u'\0')
        refusal << "\n" << why.data() << ".";
    MStatus::handleIt(refusal, out);
    return 0;
}

int refuseUnit(const Text& sensor, const Text& unit, const Text& dimension, MStatus* out)
{
    std::u16string text = Text::resource(1237).str();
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

} // namespace SensorRecord
