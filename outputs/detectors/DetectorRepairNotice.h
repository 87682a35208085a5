#pragma once
// DetectorRepairNotice: after a configuration is loaded, a channel detector whose
// settings the controller refused is put back on safe settings (the Disabled action,
// no input watched) instead of its channel being replaced. The operator learns of all
// such detectors of one load in one message, shown once the load's checks are done
// (the next turn of the GUI thread's event loop).

#include "platform/parameters/Text.h"

#include <vector>

namespace DetectorRepairNotice {

// Notes a repaired detector by its name; the first one of a load schedules the message.
void add(const Text& detectorName);
// The names noted and not yet shown.
std::vector<Text> pending();
// Shows the message now (when any detector is noted) and forgets the names.
void show();

} // namespace DetectorRepairNotice
