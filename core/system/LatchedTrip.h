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
    // The configuration the trip was taken over from, while the configuration on
    // screen defines no detector of that name (empty: none).
    Text origin = Text();

    // The text as the fault list shows it: with the configuration it came from, when
    // nothing on screen bears its name.
    Text shown() const
    {
        return origin.str().empty() ? text : text + Text(u" (from ") + origin + Text(u")");
    }
};
