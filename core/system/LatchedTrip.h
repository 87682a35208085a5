#pragma once
// LatchedTrip: a detector side the controller holds tripped, as the operator sees it
// in the fault list: its fault text, and the reset that arms it again on the
// controller without the detector object that tripped (a configuration read or built
// anew while it is tripped keeps it until the operator's detector reset). Trips with
// the same `resetKey` are armed again by one reset.

#include "platform/parameters/Text.h"

#include <cstdint>
#include <functional>
#include <string>

struct LatchedTrip
{
    Text text;
    std::string resetKey;
    // The controller call; its status (0: the trip is armed again).
    std::function<int16_t()> reset;
};
