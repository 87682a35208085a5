// The groups of the output kinds that this library builds, registered with the
// outputs' view factory under the names the outputs ask for.

#include "editors/signals/OutSignalAnalogBusView.h"
#include "editors/signals/OutSignalProgView.h"
#include "editors/signals/OutSignalReadoutView.h"
#include "outputs/AnalogBus.h"
#include "outputs/OutputViewFactory.h"
#include "outputs/Programmable.h"
#include "outputs/Readout.h"

namespace {

// A maker of view V on outputs of class M; an output of another class gets none.
template <class V, class M> OutputViewFactory::Maker makerOf()
{
    return [](OutputSignal* output, QWidget* parent, int width, int height) -> QWidget* {
        auto* model = cvCast<M>(output);
        return model ? new V(model, parent, width, height) : nullptr;
    };
}

const bool registered = [] {
    OutputViewFactory::registerMaker("OutSignalReadoutView", makerOf<OutSignalReadoutView, Readout>());
    OutputViewFactory::registerMaker("OutSignalProgView", makerOf<OutSignalProgView, Programmable>());
    OutputViewFactory::registerMaker("OutSignalAnalogBusView", makerOf<OutSignalAnalogBusView, AnalogBus>());
    return true;
}();

} // namespace
