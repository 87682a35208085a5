#pragma once
// OutputViewFactory: the makers of the sub-views that output signals build for the
// output editor (the readout, programmable and analog-bus views), registered by the
// window subsystem under the view's class name (see ViewMakers).

#include "core/objects/ViewMakers.h"

class OutputSignal;

using OutputViewFactory = ViewMakers<OutputSignal>;
