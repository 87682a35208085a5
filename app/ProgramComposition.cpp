#include "app/ProgramComposition.h"

#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/HelpWindow.h"
#include "platform/viewutil/WindowPlacement.h"
#include "shell/CorvantaViews.h"
#include "shell/StationSide.h"

namespace program {

void compose()
{
    CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* application, System* system) -> ApplicationViewManager* {
        return new CorvantaViews(application, system);
    });
    // The station's panel beside the program, whether the configuration is new or read
    // from a file with its windows.
    CorvantaAppClass::setConfigurationShown([] {
        // The panel stands for the station's hardware: the program's new windows open
        // clear of it.
        StationPanel* panel = StationPanel::showForProgram(
            KRMObject::programRunMode == KRMObject::RealController,
            [](int channel) -> StationPanel::ShownUnit {
                const StationSide::Unit unit = StationSide::feedbackUnit(channel);
                return {unit.symbol, unit.scale, unit.offset};
            },
            StationSide::mainWindow(), &ApplicationViewManager::mainWindowMenus);
        WindowPlacement::keepClearOf(panel);
        // F1 on the panel opens its page of the operator's manual.
        if (panel)
            panel->setProperty(HelpWindow::kPageProperty, QStringLiteral("station-panel.html"));
    });
    // The faults are reset at the station's panel: shown the faults, the operator has
    // the panel back in front.
    StationSide::setFaultsShown([] {
        if (StationPanel* panel = StationPanel::programPanel())
            panel->bringBack();
    });
}

} // namespace program
