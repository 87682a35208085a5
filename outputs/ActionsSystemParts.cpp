// The action and detector part of a new configuration: the System makes its action
// slots through this, every input with a controller channel its limit detector, and
// every control channel its error and underpeak detectors.
#include "control/ControlParts.h"
#include "core/system/SystemParts.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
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
    ControlParts& control = ControlParts::get();
    control.errorDetector = [](System* system, ControlChannel* channel) -> KRMSysObject* {
        return new ErrorDetector(system, channel);
    };
    control.underPeakDetector = [](System* system, ControlChannel* channel) -> KRMSysObject* {
        return new UnderPeakDetector(system, channel);
    };
    return true;
}();
} // namespace
