// The places of the control-editor and monitoring windows in the view root: each
// gets its manager from here, in a new configuration and in place of a reserved or
// refused record read from a file.

#include "editors/control/LPStiffViewManager.h"
#include "monitors/ActionEdit.h"
#include "monitors/AdjustUnderPeak.h"
#include "monitors/DetectorDisplay.h"
#include "monitors/ErrDetAdjust.h"
#include "monitors/MeterDisplay.h"
#include "monitors/MeterEdit.h"
#include "monitors/RSKPEdit.h"
#include "monitors/ScopeDisplay.h"
#include "monitors/ScopeEdit.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"

namespace {

template <class M> ViewManager* make(System* system, CorvantaViews* views, const VFont* font)
{
    return new M(system, views, font);
}

// A manager whose record was refused has no System: a new one takes its place.
template <class M> bool whole(const ViewManager* manager)
{
    const auto* m = cvCast<M>(manager);
    return m && m->getSystem();
}

template <class M> void place(int index) { ShellSlots::setMaker(index, &make<M>, &whole<M>); }

const bool placed = [] {
    place<ActionEdit>(ShellSlots::ActionEdit);
    place<RSKPEdit>(ShellSlots::RSKPEdit);
    place<ErrDetAdjust>(ShellSlots::ErrDetAdjust);
    place<AdjustUnderPeak>(ShellSlots::AdjustUnderPeak);
    place<DetectorDisplay>(ShellSlots::DetectorDisplay);
    place<LPStiffViewManager>(ShellSlots::LPStiff);
    place<MeterEdit>(ShellSlots::MeterEdit);
    place<ScopeEdit>(ShellSlots::ScopeEdit);
    place<MeterDisplay>(ShellSlots::MeterDisplay);
    place<ScopeDisplay>(ShellSlots::ScopeDisplay);
    return true;
}();

} // namespace
