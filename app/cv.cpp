// Program entry: the application of the window layer, its message box as the operator
// messages (the start-up steps may speak before the application object exists), the
// application shell's view root for every configuration, then the program's body.
#include "core/system/CorvantaAppClass.h"
#include "core/system/StartupTimer.h"
#include "platform/viewutil/ModalDriver.h"
#include "shell/CorvantaViews.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ModalDriver::installQtAsOperatorMessages();
    CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* application, System* system) -> ApplicationViewManager* {
        return new CorvantaViews(application, system);
    });
    // The process ends with a failure code when start-up stopped.
    return startup::runProgram() == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
