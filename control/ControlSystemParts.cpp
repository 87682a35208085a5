// The control subsystem's part of a new configuration: the System makes its control
// channel slots through this.
#include "control/SystemControlChannel.h"
#include "core/system/SystemParts.h"

namespace {
[[maybe_unused]] const bool registered = [] {
    SystemParts::get().channelHolder = [](System* system, int type, short number) -> KRMSysObject* {
        return new SystemControlChannel(system, type, number, nullptr, nullptr);
    };
    return true;
}();
} // namespace
