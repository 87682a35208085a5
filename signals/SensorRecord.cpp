#include "signals/SensorRecord.h"

#include "platform/controller/krm.h"
#include "platform/controller/krmfiles.h"

#include <array>

namespace SensorRecord {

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

} // namespace SensorRecord
