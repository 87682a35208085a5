#pragma once
// Controller handles whose close the controller refused: they are still the
// controller's and nobody holds them any more. Each is closed again before the next
// close or allocation of its kind (retry), until the controller takes it; a box reset
// gives every handle back (forget). GUI thread only.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace RefusedCloses {

// The close to make again: gives the controller's refusal, 0 when closed.
using Close = std::function<int16_t(int16_t handle)>;

// Keeps a handle whose close was refused (once, whatever its kind's order).
void add(int order, int16_t handle, Close close);
// Closes again every handle kept, in their order (a reduction before its buffer).
void retry();
void forget();
std::size_t count();

} // namespace RefusedCloses
