// Hand-held display panes and the scope: a pane redraws its 13 rows on every tick of
// the pane list (every row changed, or none); the scope moves a sweep of three
// channels into their point buffers.

#include "core/objects/MutexGenList.h"
#include "core/objects/ValidFullGenList.h"
#include "core/system/System.h"
#include "displays/CvScope.h"
#include "displays/PaneLine.h"
#include "displays/ScopeChannel.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "displays/PaneModel.h"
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
