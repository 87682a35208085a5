// The display subsystem's part of a new configuration: the System makes the pane
// lines (headers and blank lines), the panes, the meter slots and the scopes through these.
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "core/system/SystemParts.h"
#include "displays/CvScope.h"
#include "displays/PaneLine.h"
#include "displays/PaneModel.h"
#include "displays/ScopeChannel.h"
#include "displays/SystemMeter.h"
#include "signals/Signal.h"

#include <vector>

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
    // The scopes that trace the signal and the panes that show it.
    parts.signalUseFinders.push_back([](System* system, KRMSysObject* signal, std::vector<Text>& uses) {
        if (!system || !signal)
            return;
        if (GenList* scopes = system->scopeList)
            for (int i = 0; i < scopes->getCount(); ++i)
                if (auto* scope = cvCast<CvScope>(scopes->getItemAt(i)))
                    for (int c = 0; ScopeChannel* channel = scope->channelAt(c); ++c)
                        if (static_cast<KRMSysObject*>(channel->signal) == signal) {
                            uses.push_back(scope->getName());
                            break;
                        }
        if (GenList* panes = system->paneList)
            for (int i = 0; i < panes->getCount(); ++i)
                if (auto* pane = cvCast<PaneModel>(panes->getItemAt(i)); pane && pane->linesList.isSelected(signal))
                    uses.push_back(pane->getName());
    });
    return true;
}();
} // namespace
