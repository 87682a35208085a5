// Program entry: the application of the window layer, its message box as the operator
// messages (the start-up steps may speak before the application object exists), the
// application shell's view root for every configuration, then the program's body.
// On the simulated controller in run mode 3 the station's own panel stands beside the
// program, as the station's hardware panel and pod would.
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/StartupTimer.h"
#include "platform/stationpanel/StationPanel.h"
#include "platform/viewutil/ModalDriver.h"
#include "shell/CorvantaViews.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ModalDriver::installQtAsOperatorMessages();
    CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* application, System* system) -> ApplicationViewManager* {
        StationPanel::showForProgram(KRMObject::programRunMode == KRMObject::RealController);
        return new CorvantaViews(application, system);
    });
    // The process ends with a failure code when start-up stopped.
    const int result = startup::runProgram();
    StationPanel::closeForProgram();
    return result == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
