// The sub-views of the control channels, modes and compensators that the control
// editors show, registered with the control models' view factory under the names the
// models ask for.

#include "control/CASC.h"
#include "control/CLC.h"
#include "control/Compensator.h"
#include "control/ControlViewFactory.h"
#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "editors/control/CascEditView.h"
#include "editors/control/ClcEditView.h"
#include "editors/control/CompensatorEditView.h"
#include "editors/control/CtrlCtrlEditView.h"
#include "editors/control/PidfEditView.h"

namespace {

// A maker of view V on models of class M; a model of another class gets none.
template <class V, class M> ControlViewFactory::Maker makerOf()
{
    return [](KRMValidObject* model, QWidget* parent, int width, int height) -> QWidget* {
        auto* m = cvCast<M>(model);
        return m ? new V(m, parent, width, height) : nullptr;
    };
}

const bool registered = [] {
    ControlViewFactory::registerMaker("CtrlCtrlEditView", makerOf<CtrlCtrlEditView, ControllerCtrlChan>());
    ControlViewFactory::registerMaker("CompensatorEditView", makerOf<CompensatorEditView, Compensator>());
    ControlViewFactory::registerMaker("PidfEditView", makerOf<PidfEditView, PIDF>());
    ControlViewFactory::registerMaker("CascEditView", makerOf<CascEditView, CASC>());
    ControlViewFactory::registerMaker("ClcEditView", makerOf<ClcEditView, CLC>());
    return true;
}();

} // namespace
