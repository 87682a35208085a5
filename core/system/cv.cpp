// Program entry: the application of the window layer, the application shell's view
// root for every configuration, then the program's body.
#include "core/system/CorvantaAppClass.h"
#include "core/system/StartupTimer.h"
#include "shell/CorvantaViews.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* application, System* system) -> ApplicationViewManager* {
        return new CorvantaViews(application, system);
    });
    startup::runProgram();
    return startup::exitCode();
}
