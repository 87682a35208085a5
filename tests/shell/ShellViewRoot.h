#pragma once
// shellViewRoot: the view root the program builds its windows on, for a test's
// application object (CorvantaAppClass::setViewRootMaker, ProgramOnStation).

#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "shell/CorvantaViews.h"

inline ApplicationViewManager* shellViewRoot(CorvantaAppClass* application, System* system)
{
    return new CorvantaViews(application, system);
}
