/*
 * Implements the root class: its class object has no base, and its record is empty.
 */
#include "platform/winkit/VObject.h"

#include "platform/winkit/VArchiver.h"

#include <new>

const VClass& VObject::classInfo()
{
    // Built on first use, so a derived class registering earlier from another source file still
    // finds its base.
    static const VClass info("VObject", nullptr, []() -> VObject* { return new (std::nothrow) VObject(); },
                             sizeof(VObject));
    return info;
}

VObject::~VObject()
{
    VArchiver::objectGone(this);
}

const VClass* VObject::iam() const
{
    return &classInfo();
}

void VObject::putTo(VArchiver&) {}
void VObject::getFrom(VArchiver&) {}

namespace {
[[maybe_unused]] const VClass& cvRegisteredVObject = VObject::classInfo();
}
