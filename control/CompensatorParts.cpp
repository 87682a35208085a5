// The compensators a control channel makes.
#include "control/Compensator.h"
#include "control/ControlParts.h"

namespace {
// The initializer runs during static initialization and leaves Compensator::create in
// ControlParts; channels call it through that entry, so it must be set first.
[[maybe_unused]] const bool registered = [] {
    ControlParts::get().compensator = [](System* system, ControlChannel* channel, int type,
                                         short number) -> KRMValidObject* {
        return Compensator::create(system, channel, type, number);
    };
    return true;
}();
} // namespace
