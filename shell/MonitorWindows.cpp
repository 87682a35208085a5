// The monitoring windows take their places among the program's window managers: the
// view root makes them in a new configuration and in place of a reserved record of
// an older file.
#include "monitors/MeterDisplay.h"
#include "monitors/MeterEdit.h"
#include "monitors/ScopeDisplay.h"
#include "monitors/ScopeEdit.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"

namespace {
template <class Manager> ViewManager* make(System* system, CorvantaViews* views, const VFont* viewFont)
{
    return new Manager(system, views, viewFont);
}

[[maybe_unused]] const bool registered = [] {
    ShellSlots::setMaker(ShellSlots::MeterEdit, &make<MeterEdit>);
    ShellSlots::setMaker(ShellSlots::ScopeEdit, &make<ScopeEdit>);
    ShellSlots::setMaker(ShellSlots::MeterDisplay, &make<MeterDisplay>);
    ShellSlots::setMaker(ShellSlots::ScopeDisplay, &make<ScopeDisplay>);
    return true;
}();
} // namespace
