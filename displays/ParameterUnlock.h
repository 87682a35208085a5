#pragma once
// Binding a callback to a parameter that may be locked: the parameter is unlocked
// while `bind` runs and its lock state is restored afterwards.

#include "platform/parameters/Parameter.h"

template <class Bind> void whileUnlocked(Parameter& parameter, Bind&& bind)
{
    const int locked = parameter.isLocked();
    parameter.lock(0);
    bind();
    parameter.lock(locked);
}
