// The display subsystem's part of a new configuration: the System makes the pane
// lines (headers and blank lines) through this.
#include "core/system/SystemParts.h"
#include "displays/PaneLine.h"

namespace {
[[maybe_unused]] const bool registered = [] {
    SystemParts::get().paneLine = [](System* system, const Text& name, const Text* text) -> KRMValidObject* {
        return new PaneLine(system, name, text);
    };
    return true;
}();
} // namespace
