// The scope display redrawing one scope of three channels (X the time, Y1 and Y2 two
// simulated inputs) offscreen at 1600 x 900 while the acquisition runs in continuous
// sweeps at the highest update rate with a refresh time of 0.5 s: each iteration is
// one refresh period's data update (the stand's clock stepped by 0.5 s, so the frame
// brings the points the controller sampled in that time), drawn before the next. The
// acquisition runs for a whole trace time before the measurement, so that every frame
// draws a full trace.
// Reported: frames per second, the new points a frame brought, and the CPU time per
// frame and per second of acquisition (one frame per 0.5 s of acquisition), for trace
// times of 10 s and 9000 s.

#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "core/system/SystemDispatch.h"
#include "displays/CVPoints.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "monitors/ScopeDisplay.h"
#include "monitors/ScopeView.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/OrderedView.h"
#include "platform/viewutil/XYViewer.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/support/TestStation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <QImage>
#include <memory>

namespace {

constexpr double kRefreshSeconds = 0.5;

struct ScopeStation
{
    explicit ScopeStation(float traceTime) : station(TestStation::profile("915", "Standard"))
    {
        // The stand's clock moves only as the benchmark steps it: a refresh period's
        // samples each frame, however long drawing takes.
        krm_test::useSteppedTime(true);
        // Nothing here reads the journal of calls: it is off, as in the program.
        krm_test::recordCalls(false);
        KRMObject::programRunMode = KRMObject::RealController;
        system = std::make_unique<System>();
        MStatus status;
        system->initNewSystem(&status);
        system->currentRate = system->maxRate.getValue() > 0.0f ? system->maxRate.getValue() : 5000.0f;
        scope = cvCast<CvScope>(system->scopeList->getItemAt(0));
        scope->channelAt(0)->signalList.setSelectedObject(system->timeSignal, &status);
        for (int c = 1; c < 3; ++c) {
            auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(1 + c));
            slot->getTypeList().setSelectedName(Text::resource(3000 + SystemInputSignal::TypeDC), &status);
            inputs[c - 1] = slot->getHeldSignal();
            inputs[c - 1]->fullScaleRange.setLimits(-10.0f, 10.0f);
            inputs[c - 1]->setDefined(1);
            scope->channelAt(c)->signalList.setSelectedObject(inputs[c - 1], &status);
        }
        scope->sweepModeList.setSelectedIndex(1, &status);
        scope->refreshTimeNumber.setValue(static_cast<float>(kRefreshSeconds), &status);
        scope->traceTimeNumber.setValue(traceTime, &status);
        display = std::make_unique<ScopeDisplay>(system.get(), nullptr, nullptr);
        display->showWindow();
        window = display->getWindow();
        window->resize(1600, 900);
        window->show();
        view = dynamic_cast<ScopeView*>(static_cast<OrderedView*>(window)->controlAt(0, 0));
        scope->setState(CvScope::Running, &status);
        // The controller tells the scope that its earlier acquisition has closed.
        system->dispatch->dispatchEvent(278 + scope->scopeNumber);
    }
    ~ScopeStation()
    {
        scope->setState(CvScope::Stopped, nullptr);
        display.reset();
        system.reset();
        KRMObject::programRunMode = KRMObject::TotalSim;
        krm_test::useSteppedTime(false);
    }

    TestStation station;
    std::unique_ptr<System> system;
    CvScope* scope = nullptr;
    InputSignal* inputs[2] = {nullptr, nullptr};
    std::unique_ptr<ScopeDisplay> display;
    VWindow* window = nullptr;
    ScopeView* view = nullptr;
};

void BM_ScopeDisplayRedraw(benchmark::State& state)
{
    ScopeStation s(static_cast<float>(state.range(0)));
    if (!s.view || !s.view->viewer()) {
        state.SkipWithError("the scope display shows no graph");
        return;
    }
    XYViewer* viewer = s.view->viewer();
    // The frame is drawn through the viewer's own paint routine into an image the size
    // of the window (an offscreen screen shows nothing by itself).
    QImage image(viewer->size(), QImage::Format_ARGB32_Premultiplied);
    long frame = 0;
    // The acquisition has run for a whole trace time before the measurement: the trace
    // is full, and each frame draws all of it with a refresh period's new points.
    auto acquire = [&](long period) {
        const float phase = static_cast<float>(period) * 0.3f;
        krm_test::setProperty("Reading", {int32_t(s.inputs[0]->channel)}, {8.0f * std::sin(phase)});
        krm_test::setProperty("Reading", {int32_t(s.inputs[1]->channel)}, {5.0f * std::cos(phase)});
        krm_test::stepTime(kRefreshSeconds);
    };
    const XYData* trace = s.scope->channelAt(1)->points;
    for (long period = 0; trace && trace->getCount() < trace->getCapacity() && period < 100000; ++period) {
        acquire(-period);
        s.scope->bufferCB(0);
    }
    if (!trace || trace->getCount() < trace->getCapacity()) {
        state.SkipWithError("the scope's trace did not fill");
        return;
    }
    viewer->render(&image);
    double newPoints = 0;
    const long refreshesBefore = viewer->refreshCount();
    for (auto _ : state) {
        ++frame;
        // A refresh period of acquisition on the controller, outside the timing: the
        // frame takes in and draws what it brought.
        state.PauseTiming();
        acquire(frame);
        state.ResumeTiming();
        const int before = s.scope->channelAt(1)->points ? s.scope->channelAt(1)->points->getCount() : 0;
        const unsigned long long firstBefore =
            s.scope->channelAt(1)->points ? s.scope->channelAt(1)->points->getFirstIndex() : 0;
        s.scope->bufferCB(0);
        if (s.scope->channelAt(1)->points) {
            const auto* p = s.scope->channelAt(1)->points;
            newPoints += static_cast<double>(p->getFirstIndex() - firstBefore) + p->getCount() - before;
        }
        // Every data update is drawn before the next arrives.
        viewer->render(&image);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["refreshes_per_frame"] =
        frames > 0 ? static_cast<double>(viewer->refreshCount() - refreshesBefore) / frames : 0.0;
    state.counters["traces"] = static_cast<double>(viewer->lastSegmentCounts().size());
    state.counters["points"] = s.scope->channelAt(1)->points ? s.scope->channelAt(1)->points->getCount() : 0;
    state.counters["new_points_per_frame"] = frames > 0 ? newPoints / frames : 0.0;
    // CPU per second of acquisition: one frame covers 0.5 s of acquisition.
    state.counters["cpu_s_per_acq_s"] = benchmark::Counter(
        frames / kRefreshSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("trace " + std::to_string(state.range(0)) + " s, 1600 x 900");
}
BENCHMARK(BM_ScopeDisplayRedraw)->Arg(10)->Arg(9000)->Unit(benchmark::kMillisecond);

} // namespace
