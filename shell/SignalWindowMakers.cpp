// The signal windows (inputs, outputs, calculation constants) take their fixed places in the view root: in a
// new configuration, and in place of a reserved record read from an older file.

#include "editors/signals/CalcConstEdit.h"
#include "editors/signals/OutputSignalEdit.h"
#include "editors/signals/SignalAdjust.h"
#include "editors/signals/SignalDisplay.h"
#include "editors/signals/SignalEdit.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"

namespace {

const bool registered = [] {
    ShellSlots::setMaker(
        ShellSlots::SignalEdit,
        [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* { return new SignalEdit(s, v, f); });
    ShellSlots::setMaker(ShellSlots::SignalAdjust,
                         [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* {
                             return new SignalAdjust(s, v, f);
                         });
    ShellSlots::setMaker(ShellSlots::SignalDisplay,
                         [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* {
                             return new SignalDisplay(s, v, f);
                         });
    ShellSlots::setMaker(ShellSlots::OutputSignalEdit,
                         [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* {
                             return new OutputSignalEdit(s, v, f);
                         });
    ShellSlots::setMaker(ShellSlots::CalcConstEdit,
                         [](System* s, CorvantaViews* v, const VFont* f) -> ViewManager* {
                             return new CalcConstEdit(s, v, f);
                         });
    return true;
}();

} // namespace
