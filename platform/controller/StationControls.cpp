/*
 * Gives panel code the controller access singleton's simulation through the abstract station
 * interface, without its concrete type.
 */
#include "platform/controller/StationControls.h"

#include "platform/controller/ControllerAccess.h"
#include "platform/controller/SimulatedController.h"

StationControls::~StationControls() = default;

StationControls* StationControls::simulated()
{
    return ControllerAccess::instance().simulation();
}
