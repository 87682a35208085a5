#pragma once
// MeterViewFactory: the makers of the sub-views that meters build for the meter
// windows (the definition view of the meter editor, the display view of the meter
// display), registered by the monitoring windows under the view's class name.

#include "core/objects/ViewMakers.h"

class Meter;

using MeterViewFactory = ViewMakers<Meter>;
