#pragma once
// ReductionRelease: giving the controller back a data reduction or a point buffer that a
// meter or the scope holds. A reduction that would not stop is closed all the same; the
// status of a close the controller refused is given back for the holder to tell, so
// that nothing is left behind unsaid. A handle the controller does not know holds
// nothing: its close counts as done.

#include <cstdint>

namespace ReductionRelease {

// Stops and closes the reduction; the controller's status of a refused close, 0 when closed.
int16_t closeReduction(int16_t handle);
// Closes the buffer; the controller's status of a refused close, 0 when closed.
int16_t closeBuffer(int16_t buffer);

} // namespace ReductionRelease
