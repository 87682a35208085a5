// The control channel and control mode editors and the drive window take their fixed
// places in the view root: in a new configuration, and in place of a reserved record
// read from an older file.

#include "editors/control/CtrlChanEdit.h"
#include "editors/control/CtrlModeEdit.h"
#include "editors/control/ValveAdjust.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"

namespace {

const bool registered = [] {
    ShellSlots::setMaker(ShellSlots::CtrlChanEdit,
                         [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* {
                             return new CtrlChanEdit(s, v, f);
                         });
    ShellSlots::setMaker(ShellSlots::CtrlModeEdit,
                         [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* {
                             return new CtrlModeEdit(s, v, f);
                         });
    ShellSlots::setMaker(
        ShellSlots::ValveAdjust,
        [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* { return new ValveAdjust(s, v, f); });
    return true;
}();

} // namespace
