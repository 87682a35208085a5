// The sub-views of the input signals that this library builds, registered with the
// inputs' view factory under the names the inputs ask for: the definition groups
// of the editor window, the adjust and acceleration-compensation views of the
// adjust window and the rows of the display window.

#include "editors/signals/AccelExtView.h"
#include "editors/signals/AccelView.h"
#include "editors/signals/AdjACCondView.h"
#include "editors/signals/AdjCalcView.h"
#include "editors/signals/AdjDCCondView.h"
#include "editors/signals/AdjExtView.h"
#include "editors/signals/InChanCalcDefView.h"
#include "editors/signals/InChanCondDefView.h"
#include "editors/signals/InChanExtDefView.h"
#include "editors/signals/PanelCalculationView.h"
#include "editors/signals/PanelExternalView.h"
#include "editors/signals/PanelInputSignalView.h"
#include "signals/ACInput.h"
#include "signals/AccelCompDCInput.h"
#include "signals/AccelCompExtInput.h"
#include "signals/CalculatedInput.h"
#include "signals/CondInputSignal.h"
#include "signals/DCInput.h"
#include "signals/ExternalInput.h"
#include "signals/InputViewFactory.h"

namespace {

// A maker of view V on inputs of class M; an input of another class gets none.
template <class V, class M> InputViewFactory::Maker makerOf()
{
    return [](InputSignal* input, QWidget* parent, int width, int height) -> QWidget* {
        auto* model = cvCast<M>(input);
        return model ? new V(model, parent, width, height) : nullptr;
    };
}

const bool registered = [] {
    InputViewFactory::registerMaker("InChanCondDefView", makerOf<InChanCondDefView, SensorInputSignal>());
    InputViewFactory::registerMaker("InChanExtDefView", makerOf<InChanExtDefView, ExternalInput>());
    InputViewFactory::registerMaker("InChanCalcDefView", makerOf<InChanCalcDefView, CalculatedInput>());
    InputViewFactory::registerMaker("AdjACCondView", makerOf<AdjACCondView, ACInput>());
    InputViewFactory::registerMaker("AdjDCCondView", makerOf<AdjDCCondView, DCInput>());
    InputViewFactory::registerMaker("AdjExtView", makerOf<AdjExtView, ExternalInput>());
    InputViewFactory::registerMaker("AdjCalcView", makerOf<AdjCalcView, CalculatedInput>());
    InputViewFactory::registerMaker("AccelView", makerOf<AccelView, AccelCompDCInput>());
    InputViewFactory::registerMaker("AccelExtView", makerOf<AccelExtView, AccelCompExtInput>());
    InputViewFactory::registerMaker("PanelInputSignalView", makerOf<PanelInputSignalView, CondInputSignal>());
    InputViewFactory::registerMaker("PanelExternalView", makerOf<PanelExternalView, ExternalInput>());
    InputViewFactory::registerMaker("PanelCalculationView", makerOf<PanelCalculationView, InputSignal>());
    return true;
}();

} // namespace
