// The action and detector part of a new configuration: the System makes its action
// slots through this, every input with a controller channel its limit detector, and
// every control channel its error and underpeak detectors.
#include "control/ControlParts.h"
#include "core/system/SystemParts.h"
#include "outputs/actions/Action.h"
#include "outputs/actions/SystemAction.h"
#include "outputs/detectors/ErrorDetector.h"
#include "outputs/detectors/LimitDetector.h"
#include "outputs/detectors/UnderPeakDetector.h"
#include "signals/InputSignal.h"

#include <vector>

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
    // An input's own limit detector goes with the input: each side that acts (anything
    // but the Disabled action) is named with its action, "Upper Limit: Interlock".
    parts.signalUseFinders.push_back([](System*, KRMSysObject* used, std::vector<Text>& uses) {
        auto* signal = dynamic_cast<InputSignal*>(used);
        auto* limits = signal ? dynamic_cast<LimitDetector*>(signal->getLimits()) : nullptr;
        if (!limits)
            return;
        for (auto [label, action] : {std::pair{3435, limits->getAction()}, std::pair{3434, limits->getLowerAction()}})
            if (action && action->getKind() != Action::KindOff && action->getKind() != Action::KindNone)
                uses.push_back(Text::resource(label) + Text(u": ") + action->getName());
    });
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
