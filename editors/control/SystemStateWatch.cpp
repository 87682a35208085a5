/*
 * Connects one handler to two state callbacks of a System and forwards either one to the stored
 * action. The new value is not passed on, so the action has to read the states back through the
 * query methods.
 */
#include "editors/control/SystemStateWatch.h"

#include "core/system/System.h"

SystemStateWatch::~SystemStateWatch()
{
    stop();
}

void SystemStateWatch::watch(System* system, std::function<void()> onChange)
{
    // Ends the earlier connections while system_ still names the system they were made on.
    stop();
    system_ = system;
    onChange_ = std::move(onChange);
    if (system_) {
        system_->conTestsRunningCB(System::StateCB(this, &SystemStateWatch::stateChanged));
        system_->conHydraulicsOnCB(System::StateCB(this, &SystemStateWatch::stateChanged));
    }
}

void SystemStateWatch::stop()
{
    if (system_) {
        system_->disconTestsRunningCB(System::StateCB(this, &SystemStateWatch::stateChanged));
        system_->disconHydraulicsOnCB(System::StateCB(this, &SystemStateWatch::stateChanged));
    }
    // Cleared so that a second stop, such as the destructor's, disconnects nothing.
    system_ = nullptr;
}

bool SystemStateWatch::testsRunning() const
{
    return system_ && system_->testsRunning;
}

bool SystemStateWatch::hydraulicsOn() const
{
    return system_ && system_->hydraulicsOn;
}

int SystemStateWatch::stateChanged(long)
{
    if (onChange_)
        onChange_();
    return 1;
}
