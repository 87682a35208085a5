#pragma once
// InputViewFactory: the makers of the sub-views that input signals build for the
// windows (definition, adjustment, display-panel row, detector row, acceleration
// compensation), registered by the window subsystems under the view's class name
// (see ViewMakers).

#include "core/objects/ViewMakers.h"

class InputSignal;

using InputViewFactory = ViewMakers<InputSignal>;
