// The operator's whole workflow (tests/workflow/) on the program as main starts it:
// its wall time from start-up to the exit of the second run, in total simulation
// (argument 1) and on the simulated controller (argument 3), in milliseconds; and
// the largest configuration it makes, saved through the application object and read
// back as the program reads a file named on its command line (milliseconds each,
// with the file's size in bytes). One session a mode: a later session on the
// simulated controller made anew in the same process does not compare equal.
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "platform/parameters/MStatus.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_WholeWorkflow(benchmark::State& state)
{
    const int runMode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        OperatorSession session(runMode);
        if (session.play(workflow::wholeWorkflow()) != 1)
            state.SkipWithError("the workflow did not end normally");
    }
}
BENCHMARK(BM_WholeWorkflow)
    ->Arg(KRMObject::TotalSim)
    ->Arg(KRMObject::RealController)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The configuration of steps 1 to 6, saved and read back.
void BM_WorkflowConfigurationSavedAndRead(benchmark::State& state)
{
    double saving = 0, reading = 0, bytes = 0;
    for (auto _ : state) {
        OperatorSession session(KRMObject::TotalSim);
        auto measure = [&](OperatorSession& s) {
            const std::filesystem::path file = s.folder() / "largest.cvc";
            const Text path = Text::fromUtf8(file.string());
            MStatus status;
            Clock::time_point start = Clock::now();
            if (!s.application()->archiveApplication(path, &status))
                state.SkipWithError("the configuration was not saved");
            saving += millisecondsSince(start);
            bytes = static_cast<double>(std::filesystem::file_size(file));
            start = Clock::now();
            if (!s.application()->restoreApplication(path, &status))
                state.SkipWithError("the configuration was not read");
            s.settle();
            reading += millisecondsSince(start);
        };
        std::vector<OperatorSession::Step> steps = workflow::setUpSteps();
        steps.push_back(measure);
        steps.push_back(workflow::exitWithoutSaving);
        session.play(steps);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["save_ms"] = saving / n;
    state.counters["read_ms"] = reading / n;
    state.counters["file_bytes"] = bytes;
}
BENCHMARK(BM_WorkflowConfigurationSavedAndRead)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
