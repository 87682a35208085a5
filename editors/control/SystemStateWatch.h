#pragma once
// SystemStateWatch: a sub-view's subscription to the System's tests-running and
// hydraulics-on states. Each change runs the view's given action (its lock state);
// the subscription ends with the watch, so it never outlives the view that holds it.

#include "platform/parameters/ObjectRef.h"

#include <functional>

class System;

class SystemStateWatch
{
public:
    SystemStateWatch() = default;
    ~SystemStateWatch();
    SystemStateWatch(const SystemStateWatch&) = delete;
    SystemStateWatch& operator=(const SystemStateWatch&) = delete;

    // Follows `system` (none: nothing) and runs `onChange` on each change of either state.
    void watch(System* system, std::function<void()> onChange);
    void stop();

    bool testsRunning() const;
    bool hydraulicsOn() const;
    // Either state set: what the views show read-only for.
    bool eitherSet() const { return testsRunning() || hydraulicsOn(); }

    int stateChanged(long state);

private:
    ObjectRef<System> system_;
    std::function<void()> onChange_;
};
