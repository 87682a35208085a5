// The valve drivers' part of the control channels: the driver that a Controller
// channel makes for each drive type.
#include "control/ControlParts.h"
#include "control/ControllerCtrlChan.h"
#include "control/valves/Driver371.h"
#include "control/valves/Driver375.h"
#include "control/valves/DriverDual371.h"

namespace {
// A channel that is no ControllerCtrlChan leaves `controller` null, yet its number is still used;
// without a channel the number is 0. Any type other than 1, 2 or 3 ends in the plain ValveDriver.
ValveDriver* makeDriver(System* system, ControlChannel* channel, int type, int polarity)
{
    auto* controller = cvCast<ControllerCtrlChan>(channel);
    const short number = channel ? channel->channelNumber : 0;
    switch (type) {
    case ValveDriver::Drive371:
        return new Driver371(system, controller, number, polarity);
    case ValveDriver::DriveDual371:
        return new DriverDual371(system, controller, number, polarity);
    case ValveDriver::Drive375:
        return new Driver375(system, controller, number, polarity);
    default:
        return new ValveDriver(system, controller, number, polarity);
    }
}

// Runs during static initialisation; ControlParts calls the valve code through these pointers and
// needs none of the valve kinds' headers.
[[maybe_unused]] const bool registered = [] {
    ControlParts& parts = ControlParts::get();
    parts.valveDriver = makeDriver;
    // No driver reads as type 0 (None), and below as polarity 1 (Normal).
    parts.driveTypeOf = [](ValveDriver* driver) { return driver ? driver->getDriveType() : 0; };
    parts.polarityOf = [](ValveDriver* driver) { return driver ? driver->getPolarity() : 1; };
    return true;
}();
} // namespace
