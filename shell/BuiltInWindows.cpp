// The window managers of the control editors that the view root makes itself: the
// tuning window and the compensator adjust window, each with its place's values
// (caption, menu text, pictures, help number).
#include "core/system/System.h"
#include "editors/control/CompensatorAdjust.h"
#include "editors/control/CtrlChanAdjust.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"

namespace ShellSlots {
namespace {
template <class Manager, int Index>
ViewManager* make(System* system, CorvantaViews* views, const VFont* viewFont)
{
    auto* manager = new Manager(system, views, viewFont);
    initialize(*manager, Index);
    return manager;
}
} // namespace

Maker builtInMaker(int index)
{
    switch (index) {
    case CtrlChanAdjust:
        return &make<::CtrlChanAdjust, CtrlChanAdjust>;
    case CompensatorAdjust:
        return &make<::CompensatorAdjust, CompensatorAdjust>;
    default:
        return nullptr;
    }
}

void completeAfterReading(ViewManager* manager, System* system)
{
    auto* adjust = cvCast<ChannelAdjustWindow>(manager);
    if (!adjust)
        return;
    // The values of its place, with the window state its record held.
    const ViewManager::WindowState state = adjust->keptWindowState();
    initialize(*adjust, cvCast<::CtrlChanAdjust>(adjust) ? CtrlChanAdjust : CompensatorAdjust);
    adjust->setWindowState(state);
    adjust->attachSystem(system);
}

} // namespace ShellSlots
