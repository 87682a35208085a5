// The operator's whole workflow (tests/workflow/) on the program as main starts it:
// its wall time from start-up to the exit of the second run, in total simulation
// (argument 1) and on the simulated controller (argument 3), in milliseconds; and
// the largest configuration it makes, saved through the application object and read
// back as the program reads a file named on its command line (milliseconds each,
// with the file's size in bytes). One session a mode: a later session on the
// simulated controller made anew in the same process does not compare equal.
#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "displays/CVPoints.h"
#include "displays/CvScope.h"
#include "displays/ScopeChannel.h"
#include "outputs/detectors/LimitDetector.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Range.h"
#include "platform/viewutil/CvPicButton.h"
#include "platform/viewutil/WindowProbe.h"
#include "signals/InputSignal.h"
#include "signals/SystemInputSignal.h"
#include "tests/workflow/OperatorSession.h"
#include "tests/workflow/WorkflowSteps.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// A full station at rest on the simulated controller: the workflow's station (steps 1
// to 6: meters, a pane and the scope running) on the extended aio board, every one of
// its 30 hardware inputs defined and watched by its limits with an Indicate action on
// both sides (the limits at the ends of the input's range, so none trips). `atRest`
// runs on it once it stands so; the session then exits without saving. Returns the
// number of inputs watched.
// With CORVANTA_FULL_STATION naming a folder, the station's profile and configuration
// (station.cvc) are left there, so that the program itself can be started on them.
int fullStationAtRest(const OperatorSession::Step& atRest)
{
    int armed = 0;
    OperatorSession session(KRMObject::RealController);
    {
        std::ifstream in(session.profilePath(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string profile = text.str();
        const std::string from = "Aio_Type=Standard", to = "Aio_Type=Extended";
        if (const auto at = profile.find(from); at != std::string::npos)
            profile.replace(at, from.size(), to);
        std::ofstream(session.profilePath(), std::ios::binary | std::ios::trunc) << profile;
    }
    auto armEveryInput = [&](OperatorSession& s) {
        System* system = s.system();
        MStatus status;
        for (int n = 0; n < system->numHardwareInputs && n < system->inputHardwareList->getCount(); ++n) {
            auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(n));
            InputSignal* input = slot ? slot->getHeldSignal() : nullptr;
            if (input && !input->isDefined()) {
                slot->getTypeList().setSelectedName(Text(u"External"), &status);
                input = slot->getHeldSignal();
                input->getNameParm().puts(Text::format(Text(u"Spare %d"), static_cast<long>(n + 1)));
                input->setDefined(1);
            }
            auto* limits = input ? dynamic_cast<LimitDetector*>(input->getLimits()) : nullptr;
            if (!limits)
                continue;
            // What an input nothing drives reads swings by a quarter of its full
            // scale around its offset: a range around zero keeps it inside.
            if (input->getName().toUtf8().rfind("Spare", 0) == 0)
                input->fullScaleRange.setLimits(-100.0f, 100.0f, &status);
            const Range* range = limits->getUpperLimit().getRange();
            if (range) {
                limits->getUpperLimit().setValue(range->getMaximum(), &status);
                limits->getLowerLimit().setValue(range->getMinimum(), &status);
            }
            limits->getActionChoice().setSelectedName(Text(u"Indicate"), &status);
            limits->getLowerActionChoice().setSelectedName(Text(u"Indicate"), &status);
            armed = n + 1;
        }
        s.settle();
        if (const char* keep = std::getenv("CORVANTA_FULL_STATION")) {
            const std::filesystem::path folder(keep);
            std::filesystem::create_directories(folder);
            MStatus saved;
            s.application()->archiveApplication(Text::fromUtf8((folder / "station.cvc").string()), &saved);
            std::filesystem::copy_file(s.profilePath(), folder / "corvanta.ini",
                                       std::filesystem::copy_options::overwrite_existing);
        }
    };
    std::vector<OperatorSession::Step> steps = workflow::setUpSteps();
    steps.push_back(armEveryInput);
    steps.push_back(atRest);
    steps.push_back(workflow::exitWithoutSaving);
    session.play(steps);
    return armed;
}

// The limit sides that can still trip (none tripped), as the controller holds them.
int armedSides(OperatorSession& s)
{
    int sides = 0;
    for (int n = 0; n < s.system()->numHardwareInputs; ++n) {
        auto* slot = cvCast<SystemInputSignal>(s.system()->inputHardwareList->getItemAt(n));
        const InputSignal* input = slot ? slot->getHeldSignal() : nullptr;
        if (!input || !input->isDefined())
            continue;
        for (int32_t side : {0, 1})
            sides += !krm_test::property("ADTripped", {int32_t(input->channel), side}) ? 1 : 0;
    }
    return sides;
}

// The station's scope, as the controller runs it.
const CvScope* stationScope(OperatorSession& s)
{
    return s.system()->scopeList->getCount() > 0 ? dynamic_cast<CvScope*>(s.system()->scopeList->getItemAt(0))
                                                 : nullptr;
}

// Display > Scope opened again and run, as the operator leaves it watching the station.
// False when the scope does not run.
bool runTheScope(OperatorSession& s)
{
    VWindow* display = s.open({u"Display", u"Scope"}, u"Display Scope");
    CvPicButton* run = display ? s.windowButton(display, u"Run") : nullptr;
    if (!run || !s.probe(display).click(run))
        return false;
    s.settle();
    const CvScope* scope = stationScope(s);
    return scope && scope->runState == CvScope::Running;
}

// The full station at rest with its scope running, the program left to its message
// loop for 10 s of wall clock. Reported: the process's CPU time over the wall time, in
// percent of one core, and the limit sides still armed at the end (60 when none
// tripped). A scope that does not run through the measurement is an error.
void BM_FullStationAtRestCpuPercent(benchmark::State& state)
{
    double percent = 0.0;
    int armed = 0, sidesArmed = 0;
    bool measured = false;
    const char* error = nullptr;
    long scopePoints = 0;
    for (auto _ : state) {
        armed = fullStationAtRest([&](OperatorSession& s) {
            // The workflow's monitoring step ends with the scope's window closed.
            if (!runTheScope(s)) {
                error = "the scope did not run";
                return;
            }
            measured = true;
            timespec cpu0{}, cpu1{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
            const Clock::time_point wall0 = Clock::now();
            QEventLoop loop;
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
            const double cpu = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
            percent = 100.0 * cpu / (millisecondsSince(wall0) / 1000.0);
            sidesArmed = armedSides(s);
            const CvScope* scope = stationScope(s);
            scopePoints = scope && scope->channelAt(1) && scope->channelAt(1)->points
                              ? scope->channelAt(1)->points->getCount()
                              : 0;
            if (!scope || scope->runState != CvScope::Running)
                error = "the scope stopped while the station was measured";
            else if (scopePoints == 0)
                error = "the scope drew nothing while the station was measured";
        });
    }
    if (!measured && !error)
        error = "the station did not come to rest";
    if (error)
        state.SkipWithError(error);
    state.counters["cpu_percent_of_core"] = percent;
    state.counters["inputs_watched"] = armed;
    state.counters["limit_sides_armed"] = sidesArmed;
    // The points of the scope's first input at the end: what its refreshes brought.
    state.counters["scope_points"] = static_cast<double>(scopePoints);
}
BENCHMARK(BM_FullStationAtRestCpuPercent)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The controller's ticks of the full station at rest, in stepped time: 10 s of the
// stand's time stepped at once (50000 ticks at 5000 Hz), as the stand runs them beside
// the program. Reported: the time of one tick and what 5000 ticks a second cost in
// percent of one core.
void BM_FullStationAtRestTick(benchmark::State& state)
{
    double seconds = 0.0, ticks = 0.0;
    int sidesArmed = 0;
    bool measured = false;
    fullStationAtRest([&](OperatorSession& s) {
        krm_test::useSteppedTime(true);
        int32_t rate = 0;
        int16_t status = 0;
        RtcGetRate(&rate, &status);
        measured = true;
        for (auto _ : state) {
            const Clock::time_point start = Clock::now();
            krm_test::stepTime(10.0);
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
            ticks += 10.0 * rate;
        }
        krm_test::useSteppedTime(false);
        sidesArmed = armedSides(s);
    });
    // A station that never came to rest leaves the measuring loop unrun: an error, not a figure.
    if (!measured) {
        state.SkipWithError("the station did not come to rest");
        return;
    }
    state.counters["ns_per_tick"] = ticks > 0 ? seconds / ticks * 1e9 : 0.0;
    state.counters["core_percent_at_5000Hz"] = ticks > 0 ? 100.0 * 5000.0 * seconds / ticks : 0.0;
    state.counters["limit_sides_armed"] = sidesArmed;
}
BENCHMARK(BM_FullStationAtRestTick)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
