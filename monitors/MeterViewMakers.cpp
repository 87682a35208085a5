// The meter windows' part of the meter models' view factory: each meter kind asks for
// its definition view (meter editor) and display view (meter display) by class name.
#include "displays/MeterViewFactory.h"
#include "monitors/PeakValleyMeterDefView.h"
#include "monitors/PeakValleyMeterDispView.h"
#include "monitors/RMaxMinMeterDefView.h"
#include "monitors/RMaxMinMeterDispView.h"
#include "monitors/SpanMeanMeterDefView.h"
#include "monitors/SpanMeanMeterDispView.h"
#include "monitors/TimedMeterDefView.h"
#include "monitors/TimedMeterDispView.h"

namespace {
template <class View> void registerView(const char* name)
{
    MeterViewFactory::registerMaker(name,
                                    [](Meter* meter, QWidget* parent, int width, int height) -> QWidget* {
                                        return new View(meter, parent, width, height);
                                    });
}

[[maybe_unused]] const bool registered = [] {
    registerView<TimedMeterDefView>("TimedMeterDefView");
    registerView<PeakValleyMeterDefView>("PeakValleyMeterDefView");
    registerView<SpanMeanMeterDefView>("SpanMeanMeterDefView");
    registerView<RMaxMinMeterDefView>("RMaxMinMeterDefView");
    registerView<TimedMeterDispView>("TimedMeterDispView");
    registerView<PeakValleyMeterDispView>("PeakValleyMeterDispView");
    registerView<SpanMeanMeterDispView>("SpanMeanMeterDispView");
    registerView<RMaxMinMeterDispView>("RMaxMinMeterDispView");
    return true;
}();
} // namespace
