/*
 * Builds the message of a refused controller call, with the controller's error number appended,
 * and hands it to MStatus::handleIt.
 */
#include "core/objects/ControllerRefusal.h"

namespace ControllerRefusal {

MStatus status(long message, int16_t controllerStatus)
{
    MStatus refusal(message);
    refusal << Text::format(Text::resource(kErrorSuffix), static_cast<long>(controllerStatus));
    return refusal;
}

int refuse(long message, int16_t controllerStatus, MStatus* out)
{
    MStatus::handleIt(status(message, controllerStatus), out);
    return 0;
}

} // namespace ControllerRefusal
