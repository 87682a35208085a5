#pragma once
// The one rule for a controller call refused in an operator's change: the change is
// refused with its own message followed by the controller's error (" (controller error
// <n>)"), handed to the caller's status or shown to the operator, and the object that
// made the call has first put its model back to what the controller holds.
//
//   clearStatus();
//   SomeControllerSet(..., statusWord());
//   if (!ControllerRefusal::took(*this))
//       return ControllerRefusal::refuse(kMyRefusal, *this, status);

#include "core/objects/KRMObject.h"
#include "platform/parameters/MStatus.h"

#include <cstdint>

namespace ControllerRefusal {

// " (controller error <n>)": what follows the message of a refused controller call.
inline constexpr long kErrorSuffix = 1420;
// "Error in sending the controller definition": a name, label, type or valid record refused.
inline constexpr long kDefinitionRefused = 1435;

// The controller took the call made last with the object's status word.
inline bool took(const KRMObject& object)
{
    return object.getStatus() == 0;
}

// The first refusal in a run of controller calls made with an object's status word:
// `note` after each call gives whether the controller took it.
class FirstRefusal
{
public:
    bool note(const KRMObject& object)
    {
        if (status_ == 0)
            status_ = object.getStatus();
        return object.getStatus() == 0;
    }
    int16_t status() const { return status_; }
    explicit operator bool() const { return status_ != 0; }

private:
    int16_t status_ = 0;
};

// The message of a refusal: `message` with the controller's error.
MStatus status(long message, int16_t controllerStatus);

// Refuses with that message, into `out` when given, otherwise shown; gives 0.
int refuse(long message, int16_t controllerStatus, MStatus* out);
inline int refuse(long message, const KRMObject& object, MStatus* out)
{
    return refuse(message, object.getStatus(), out);
}

} // namespace ControllerRefusal
