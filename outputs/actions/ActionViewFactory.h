#pragma once
// ActionViewFactory: the makers of the settings sub-views that the hold and ramp
// actions build for the action editor, registered by the window subsystem under the
// view's class name (see ViewMakers).

#include "core/objects/ViewMakers.h"

class Action;

using ActionViewFactory = ViewMakers<Action>;
