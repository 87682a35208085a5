/*
 * Fills the control models' view factory with makers for tuning and adjust views. Each maker casts
 * the model to the class its view is built on and creates the view under the given parent. A model
 * reaches its view only by name, so the strings here must match those the models ask for.
 */
#include "editors/control/ControlEditorViews.h"

#include "control/CASC.h"
#include "control/CLC.h"
#include "control/ControlViewFactory.h"
#include "control/PIDF.h"
#include "control/PacCompensator.h"
#include "control/PeakValleyCompensator.h"
#include "editors/control/CascTuneView.h"
#include "editors/control/ClcTuneView.h"
#include "editors/control/CompPacAdjustView.h"
#include "editors/control/CompValAdjustView.h"
#include "editors/control/PidfSGTuneView.h"
#include "editors/control/PidfTuneView.h"

namespace ControlEditorViews {
namespace {
// A maker of a view on model class M; a model of another class gets none.
template <class View, class M> ControlViewFactory::Maker makerOf()
{
    return [](KRMValidObject* model, QWidget* parent, int width, int height) -> QWidget* {
        M* typed = cvCast<M>(model);
        return typed ? new View(typed, parent, width, height) : nullptr;
    };
}
} // namespace

// The adjust windows call this from each of their constructors, so it runs repeatedly and must
// stay harmless when it does.
void registerAll()
{
    // PIDF has two views; the name asked for decides between them.
    ControlViewFactory::registerMaker("PidfTuneView", makerOf<PidfTuneView, PIDF>());
    ControlViewFactory::registerMaker("PidfSGTuneView", makerOf<PidfSGTuneView, PIDF>());
    ControlViewFactory::registerMaker("CascTuneView", makerOf<CascTuneView, CASC>());
    ControlViewFactory::registerMaker("ClcTuneView", makerOf<ClcTuneView, CLC>());
    ControlViewFactory::registerMaker("CompValAdjustView", makerOf<CompValAdjustView, CompensatorValues>());
    ControlViewFactory::registerMaker("CompPacAdjustView", makerOf<CompPacAdjustView, PacCompensator>());
}

} // namespace ControlEditorViews
