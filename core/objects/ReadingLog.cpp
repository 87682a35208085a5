/*
 * Hands a reading to a Number and logs refusals by run, with refusing_ carrying the state from one
 * call to the next.
 */
#include "core/objects/ReadingLog.h"

#include "platform/controller/krm.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Number.h"

namespace {
// The level of the program's own lines in the controller's message log.
constexpr int16_t kLogLevel = 73;
} // namespace

bool ReadingLog::show(Number& number, float value, const Text& what)
{
    MStatus status;
    if (number.setValue(value, &status)) {
        refusing_ = false;
        return true;
    }
    // Refused, refused, accepted, refused writes two lines: for the first and the last.
    if (!refusing_) {
        refusing_ = true;
        // Nine significant digits tell any two float values apart.
        const Text reading = Text::number(static_cast<double>(value), "%.9g");
        MlWriteMessageW(u"CV", kLogLevel, u"Reading %s of %s not shown: %s", reading.gets(), what.gets(),
                        status.displayText().gets());
    }
    return false;
}
