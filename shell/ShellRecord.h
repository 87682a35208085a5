#pragma once
// The record shared by the shell's window managers that keep only their System:
// after the manager's base part, version 1 and a reference to the System.

#include "core/system/System.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/ObjectRef.h"
#include "platform/viewutil/ViewManager.h"
#include "platform/winkit/VArchiver.h"

namespace ShellRecord {

inline void putSystem(VArchiver& a, System* system)
{
    a.putLong(1);
    a.putObject(system);
}

// Reads version and System reference; a version other than 1 is reported with the
// class's name and leaves `system` as it was. True when the record was read.
inline bool getSystem(VArchiver& a, const VClass& cls, ObjectRef<System>& system)
{
    if (!MStatus::readVersion(a, cls, 1))
        return false;
    // The System is stored before the windows: here it is only named.
    if (System* s = a.getReferenceAs<System>())
        system = s;
    return a.ok();
}

} // namespace ShellRecord
