#pragma once
// ValveViewFactory: the makers of the adjust and setup sub-views that the valve
// drivers build for the drive adjust window ("Valve371", "ValveSetup371",
// "ValveDual371", "ValveSetupDual371", "Valve375", "ValveSetup375"), registered by the
// window subsystem under the view's class name (see ViewMakers).

#include "core/objects/ViewMakers.h"

class ValveDriver;

using ValveViewFactory = ViewMakers<ValveDriver>;
