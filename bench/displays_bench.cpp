// Hand-held display panes and the scope: a pane redraws its 13 rows on every tick of
// the pane list (every row changed, or none); the scope moves a sweep of three
// channels into their point buffers.

#include "core/objects/MutexGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/CvScope.h"
#include "displays/PaneLine.h"
#include "displays/ScopeChannel.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "displays/ScopeChannel.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "displays/PaneModel.h"
#include "platform/controller/ControllerTesting.h"
#include "tests/support/TestStation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A new configuration on the simulated controller with a pane showing 13 lines.
struct PaneStation
{
    PaneStation() : station(TestStation::profile("915", "Standard"))
    {
        // Nothing here reads the journal of calls: it is off, as in the program.
        krm_test::recordCalls(false);
        KRMObject::programRunMode = KRMObject::RealController;
        system = std::make_unique<System>();
        MStatus status;
        system->initNewSystem(&status);
        pane = cvCast<PaneModel>(system->paneList->getItemAt(0));
        for (int i = 0; i < PaneModel::kRows; ++i) {
            const Text name = Text::fromUtf8("Bench " + std::to_string(i));
            lines.push_back(std::make_unique<PaneLine>(system.get(), name, &name));
            pane->linesList.selectObject(lines.back().get());
        }
        pane->setEnabled(1, &status);
        pane->refresh();
    }
    ~PaneStation()
    {
        pane->linesList.clearSelection();
        lines.clear();
        system.reset();
        KRMObject::programRunMode = KRMObject::TotalSim;
    }
    TestStation station;
    std::unique_ptr<System> system;
    PaneModel* pane = nullptr;
    std::vector<std::unique_ptr<PaneLine>> lines;
};

void BM_PaneRefreshAllRowsChanged(benchmark::State& state)
{
    PaneStation s;
    long tick = 0;
    for (auto _ : state) {
        ++tick;
        for (auto& line : s.lines)
            line->lineText = Text::fromUtf8("VALUE " + std::to_string(tick));
        benchmark::DoNotOptimize(s.pane->refresh());
    }
    state.SetItemsProcessed(state.iterations() * PaneModel::kRows);
    state.SetLabel("rows");
}
BENCHMARK(BM_PaneRefreshAllRowsChanged);

void BM_PaneRefreshUnchanged(benchmark::State& state)
{
    PaneStation s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.pane->refresh());
    state.SetItemsProcessed(state.iterations() * PaneModel::kRows);
}
BENCHMARK(BM_PaneRefreshUnchanged);

} // namespace

namespace {

// A scope with three channels on three inputs, sampling 1024 points per trace; each
// iteration runs one single sweep and moves its points into the channels' buffers.
void BM_ScopeAcquisitionThreeChannels(benchmark::State& state)
{
    PaneStation s;
    System* system = s.system.get();
    auto* scope = cvCast<CvScope>(system->scopeList->getItemAt(0));
    MStatus status;
    for (int c = 0; c < 3; ++c) {
        auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(2 + c));
        slot->getTypeList().setSelectedName(Text::resource(3000 + SystemInputSignal::TypeDC), &status);
        InputSignal* in = slot->getHeldSignal();
        in->setDefined(1);
        scope->channelAt(c)->signalList.setSelectedObject(in, &status);
    }
    scope->refreshTimeNumber.setValue(30.0f, &status);
    scope->traceTimeNumber.setValue(8.0f, &status);
    long points = 0;
    for (auto _ : state) {
        scope->setState(CvScope::Running, &status);
        scope->drpDoneCB(276 + scope->scopeNumber);
        points += 3L * scope->pointCount;
    }
    state.SetItemsProcessed(points);
    state.SetLabel(std::to_string(scope->pointCount) + " points x 3 channels");
}
BENCHMARK(BM_ScopeAcquisitionThreeChannels);

} // namespace
