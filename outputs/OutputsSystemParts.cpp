// The output subsystem's part of a new configuration: the System makes its output
// slot holders through this.
#include "core/system/SystemParts.h"
#include "outputs/SystemOutputSignal.h"

namespace {
[[maybe_unused]] const bool registered = [] {
    SystemParts::get().outputHolder = [](System* system, short number) -> KRMSysObject* {
        return new SystemOutputSignal(system, 0, number, nullptr);
    };
    return true;
}();
} // namespace
