#pragma once
// SystemBound: a window manager that works on the System. The view root hands it the
// System after reading a configuration, so that a manager whose own record could not
// be read (a version it does not know) still follows the configuration's lists and
// states. A manager that has its System already keeps it.

class System;

class SystemBound
{
public:
    virtual ~SystemBound() = default;
    virtual void bindSystem(System* system) = 0;
};
