// The adjust panels and setup containers of the valve drivers, registered with the
// valve drivers' view factory under the names the drivers ask for.

#include "control/valves/Driver371.h"
#include "control/valves/Driver375.h"
#include "control/valves/DriverDual371.h"
#include "control/valves/ValveViewFactory.h"
#include "editors/control/Valve371.h"
#include "editors/control/Valve375.h"
#include "editors/control/ValveDual371.h"
#include "editors/control/ValveSetup371.h"
#include "editors/control/ValveSetup375.h"
#include "editors/control/ValveSetupDual371.h"

namespace {

// A maker of view V on drivers of class D; a driver of another class gets none.
template <class V, class D> ValveViewFactory::Maker makerOf()
{
    return [](ValveDriver* driver, QWidget* parent, int width, int height) -> QWidget* {
        auto* d = cvCast<D>(driver);
        return d ? new V(d, parent, width, height) : nullptr;
    };
}

const bool registered = [] {
    ValveViewFactory::registerMaker("Valve371", makerOf<Valve371, Driver371>());
    ValveViewFactory::registerMaker("ValveSetup371", makerOf<ValveSetup371, Driver371>());
    ValveViewFactory::registerMaker("ValveDual371", makerOf<ValveDual371, DriverDual371>());
    ValveViewFactory::registerMaker("ValveSetupDual371", makerOf<ValveSetupDual371, DriverDual371>());
    ValveViewFactory::registerMaker("Valve375", makerOf<Valve375, Driver375>());
    ValveViewFactory::registerMaker("ValveSetup375", makerOf<ValveSetup375, Driver375>());
    return true;
}();

} // namespace
