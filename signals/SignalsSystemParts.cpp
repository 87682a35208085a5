// The input subsystem's part of a new configuration: the System makes its input and
// constant slot holders, the "Undefined" signals and the Time signal through these.
#include "core/system/SystemParts.h"
#include "signals/InputSignal.h"
#include "signals/Signal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "signals/TimeSignal.h"

namespace {
[[maybe_unused]] const bool registered = [] {
    SystemParts& parts = SystemParts::get();
    parts.constantHolder = [](System* system, short number) -> KRMSysObject* {
        return new SystemCalculatedConstant(system, number, nullptr, 0.0f, nullptr);
    };
    parts.undefinedSignal = [](System* system, const Text& name) -> KRMValidObject* {
        return new Signal(system, -1, &name, nullptr);
    };
    parts.undefinedInputSignal = [](System* system) -> KRMValidObject* {
        return new InputSignal(system, -1, nullptr, nullptr, nullptr);
    };
    parts.timeSignal = [](System* system) -> KRMValidObject* { return new TimeSignal(system); };
    parts.inputHolder = [](System* system, short number) -> KRMSysObject* {
        return new SystemInputSignal(system, SystemInputSignal::TypeNone, number, nullptr, nullptr, nullptr);
    };
    parts.shiftInputNumber = [](KRMSysObject* holder) {
        if (auto* slot = dynamic_cast<SystemInputSignal*>(holder))
            if (InputSignal* signal = slot->getHeldSignal())
                signal->shiftInputNumber(nullptr);
    };
    return true;
}();
} // namespace
