// The sub-views the models build for the monitoring windows, registered with the
// models' view factories by class name as the program starts.

#include "control/ControlChannel.h"
#include "control/ControlViewFactory.h"
#include "monitors/ActionHoldView.h"
#include "monitors/ActionRampView.h"
#include "monitors/DetControllerCtrlView.h"
#include "monitors/DetSignalView.h"
#include "outputs/actions/ActionHold.h"
#include "outputs/actions/ActionRamp.h"
#include "outputs/actions/ActionViewFactory.h"
#include "signals/InputSignal.h"
#include "signals/InputViewFactory.h"

namespace {

// Fills three view factories with functions that build monitoring sub-views, keyed by class name.
// The lambda is called on the spot, so all of this happens while the namespace's constants are
// initialised; the stored true only gives that call something to initialise. Each maker is handed
// a model, a parent and a size, and returns a new view.
const bool registered = [] {
    InputViewFactory::registerMaker("DetSignalView", [](InputSignal* signal, QWidget* parent, int w, int h) -> QWidget* {
        return new DetSignalView(signal, parent, w, h);
    });
    ControlViewFactory::registerMaker("DetControllerCtrlView",
                                      [](KRMValidObject* model, QWidget* parent, int w, int h) -> QWidget* {
                                          auto* channel = cvCast<ControlChannel>(model);
                                          // A model that is not a ControlChannel yields no view
                                          // rather than one bound to the wrong class, so a caller
                                          // must expect null. The two action makers below keep the
                                          // same rule.
                                          return channel ? new DetControllerCtrlView(channel, parent, w, h) : nullptr;
                                      });
    ActionViewFactory::registerMaker("ActionHoldView", [](Action* action, QWidget* parent, int w, int h) -> QWidget* {
        auto* hold = cvCast<ActionHold>(action);
        return hold ? new ActionHoldView(hold, parent, w, h) : nullptr;
    });
    ActionViewFactory::registerMaker("ActionRampView", [](Action* action, QWidget* parent, int w, int h) -> QWidget* {
        auto* ramp = cvCast<ActionRamp>(action);
        return ramp ? new ActionRampView(ramp, parent, w, h) : nullptr;
    });
    return true;
}();

} // namespace
