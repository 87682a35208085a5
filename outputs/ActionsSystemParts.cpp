// The action and detector part of a new configuration: the System makes its action
// slots through this, and every input with a controller channel its limit detector.
#include "core/system/SystemParts.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/LimitDetector.h"
#include "signals/InputSignal.h"

namespace {
[[maybe_unused]] const bool registered = [] {
    SystemParts& parts = SystemParts::get();
    parts.actionHolder = [](System* system, int type, short number) -> KRMSysObject* {
        return new SystemAction(system, type, number, nullptr);
    };
    parts.limitDetector = [](System* system, KRMSysObject* input) -> KRMSysObject* {
        auto* signal = dynamic_cast<InputSignal*>(input);
        return signal ? new LimitDetector(system, signal) : nullptr;
    };
    return true;
}();
} // namespace
