/*
 * Reports a refused add out of line, so CallbackList.h needs no MStatus.h.
 */
#include "platform/parameters/CallbackList.h"

#include "platform/parameters/MStatus.h"

void CallbackListBase::reportRefusedAdd()
{
    MStatus status(1);
    status << u"Failed to add callback to OrdCollect.";
    MStatus::handleIt(status, nullptr);
}
