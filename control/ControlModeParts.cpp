// The CASC and CLC modes, made by a channel's mode slots.
#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControlParts.h"

namespace {
// The lambda runs once, while static objects are initialised, and the constant only gives it a
// place to run. ControlParts::get() builds its table on first use, so initialisation order between
// files does not matter.
[[maybe_unused]] const bool registered = [] {
    ControlParts::get().mode = [](System* system, ControlChannel* channel, int typeIndex, short number,
                                  const Text* name, const Text* label) -> ControlMode* {
        if (typeIndex == ControlMode::TypeCASC)
            return new CASC(system, channel, number, name, label);
        if (typeIndex == ControlMode::TypeCLC)
            return new CLC(system, channel, number, name, label);
        return nullptr;
    };
    return true;
}();
} // namespace
