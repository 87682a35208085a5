// The display subsystem's part of a new configuration: the System makes the pane
// lines (headers and blank lines), the panes, the meter slots and the scopes through these.
#include "core/system/SystemParts.h"
#include "displays/CvScope.h"
#include "displays/PaneLine.h"
#include "displays/PaneModel.h"
#include "displays/SystemMeter.h"

namespace {
[[maybe_unused]] const bool registered = [] {
    SystemParts& parts = SystemParts::get();
    parts.paneLine = [](System* system, const Text& name, const Text* text) -> KRMValidObject* {
        return new PaneLine(system, name, text);
    };
    parts.pane = [](System* system, short number) -> KRMValidObject* { return new PaneModel(system, number); };
    parts.meterHolder = [](System* system, short number) -> KRMSysObject* {
        return new SystemMeter(system, 0, number);
    };
    parts.scope = [](System* system, short number) -> KRMValidObject* { return new CvScope(system, number); };
    return true;
}();
} // namespace
