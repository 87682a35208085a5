// Controller message queue: events inserted on one thread and received on another,
// as the controller-event thread receives them.
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"

#include "tests/support/TestStation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <thread>

static void BM_EventsAcrossThreads(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    krm_test::reset();
    for (auto _ : state) {
        std::thread receiver([count] {
            int16_t id = 0, status = 0;
            for (int i = 0; i < count; ++i)
                MciGetMessage(&id, &status, nullptr);
        });
        for (int i = 0; i < count; ++i)
            MciInsMessage(static_cast<int16_t>(1 + i % 404), nullptr);
        receiver.join();
    }
    state.SetItemsProcessed(state.iterations() * count);
    krm_test::reset();
}
BENCHMARK(BM_EventsAcrossThreads)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SetterCall(benchmark::State& state)
{
    krm_test::reset();
    int16_t status = 0;
    float value = 0.0f;
    for (auto _ : state) {
        AioSetConstant(1, value, &status);
        value += 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
    krm_test::reset();
}
BENCHMARK(BM_SetterCall);

// ---- the simulated test stand ----

namespace {
// The station of the stand's benchmarks: four channels, each with its valve card, the
// stand in stepped time (or on the wall clock) and the journal of calls off, as in the
// program. Put back when it goes.
class FourChannelStation
{
public:
    explicit FourChannelStation(bool stepped = true)
        : station_(TestStation::withValveCards(TestStation::profile("915", "Standard", 4), 4))
    {
        krm_test::recordCalls(false);
        krm_test::useSteppedTime(stepped);
        krm_test::reset();
    }
    ~FourChannelStation() { krm_test::useSteppedTime(false); }
    FourChannelStation(const FourChannelStation&) = delete;
    FourChannelStation& operator=(const FourChannelStation&) = delete;

private:
    TestStation station_;
};

// How far each piston of the four channels went between its lowest and its highest
// place seen.
class PistonTravel
{
public:
    PistonTravel() { low_.fill(1e9), high_.fill(-1e9); }
    void look()
    {
        for (std::size_t c = 0; c < low_.size(); ++c) {
            const double at = krm_test::plantState(static_cast<int>(c) + 1).displacement;
            low_[c] = std::min(low_[c], at);
            high_[c] = std::max(high_[c], at);
        }
    }
    // The least travel of the four, in mm.
    double least() const
    {
        double travel = 1e9;
        for (std::size_t c = 0; c < low_.size(); ++c)
            travel = std::min(travel, std::max(0.0, high_[c] - low_[c]));
        return travel;
    }

private:
    std::array<double, 4> low_{}, high_{};
};

// A stand whose pistons do not all move does less work than it says: an error. The
// least travel is reported as a counter either way.
void reportTravel(benchmark::State& state, const PistonTravel& travel)
{
    state.counters["min_travel_mm"] = travel.least();
    if (travel.least() < 0.5)
        state.SkipWithError("a piston did not move");
}

// Four channels, each a PIDF loop on its own displacement transducer at the rate, the
// hydraulics high and the command cycling: the stand's whole work per tick. With
// detectors, each channel also watches an A/D limit, its error and its underpeaks
// (none trips).
void runFourLoops(int rate, bool detectors = false)
{
    int16_t status = 0;
    RtcSetRate(rate, &status);
    ActSetType(2, 1, &status); // indicate
    for (int16_t channel = 1; channel <= 4; ++channel) {
        static constexpr int16_t displacement[] = {1, 2, 5, 6}, force[] = {3, 4, 7, 8};
        int16_t card = 0, sgc = 0;
        CondAllocate(&card, displacement[channel - 1], &status);
        CondAllocate(&card, force[channel - 1], &status);
        AioSetADScale(displacement[channel - 1], 5.0f, 0.0f, &status);
        SgcAllocate(&sgc, channel, 1, &status);
        SgcDefineMode(sgc, 1, 0, 0, displacement[channel - 1], 0, &status);
        SgcSetPidfGains(sgc, 1, 20.0f, 0.5f, 0.0f, 0.0f, &status);
        SgcModeSwitch(sgc, 1, &status);
        SgcEnableSgc(sgc, 1, &status);
        krm_test::setHydraulics(channel, 2);
        krm_test::cycleCommand(channel, 2.0, 1.0);
        if (detectors) {
            AioSetADLimit(displacement[channel - 1], 1, 40.0f, &status);
            AioSetADLimit(displacement[channel - 1], 0, -40.0f, &status);
            AioLimitEnable(displacement[channel - 1], 2, 2, &status);
            SgcSetErrLimitValues(sgc, 1, 30.0f, 40.0f, &status);
            SgcErrorEnable(sgc, 2, 2, &status);
            DrpSetUnderPeakValues(channel, displacement[channel - 1], -1.0f, 1.0f, 0.2f, &status);
            DrpUnderPeakEnable(channel, 2, 2, &status);
        }
    }
}
} // namespace

// Simulated controller seconds per wall-clock second: 5000 Hz, four channels, one core.
// Argument 2: 1 with every channel's detectors watched at the ticks.
// Reported: the least travel of the four pistons over the run (min_travel_mm); a piston
// that did not move is an error.
static void BM_StandSimulatedSecondsPerSecond(benchmark::State& state)
{
    const FourChannelStation station;
    runFourLoops(static_cast<int>(state.range(0)), state.range(1) != 0);
    PistonTravel travel;
    travel.look();
    for (auto _ : state) {
        krm_test::stepTime(0.1);
        travel.look();
    }
    state.counters["sim_s_per_wall_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 0.1, benchmark::Counter::kIsRate);
    reportTravel(state, travel);
}
BENCHMARK(BM_StandSimulatedSecondsPerSecond)
    ->Args({5000, 0})
    ->Args({500, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A full station at rest: the four loops at 5000 Hz with `range(0)` A/D limit
// detectors armed on inputs nothing drives (the slow sine each reads stays inside its
// limits, so none trips), as a station with a limit on every input watches them at
// every tick. Reported: the time of one controller tick and what 5000 ticks a second
// cost in percent of one core, and the least travel of the four pistons (each must move).
static void BM_StandTickArmedLimits(benchmark::State& state)
{
    const FourChannelStation station;
    runFourLoops(5000);
    int16_t status = 0;
    const int detectors = static_cast<int>(state.range(0));
    for (int16_t n = 0; n < detectors; ++n) {
        const int16_t channel = static_cast<int16_t>(9 + n); // channels 9 to 38
        AioSetADScale(channel, 1.0f, 0.0f, &status);
        AioSetADLimit(channel, 1, 9.0f, &status);
        AioSetADLimit(channel, 0, -9.0f, &status);
        AioLimitEnable(channel, 2, 2, &status);
    }
    krm_test::stepTime(0.01);
    const double seconds = 0.1;
    PistonTravel travel;
    travel.look();
    for (auto _ : state) {
        krm_test::stepTime(seconds);
        travel.look();
    }
    const double ticks = static_cast<double>(state.iterations()) * seconds * 5000.0;
    state.counters["ns_per_tick"] =
        benchmark::Counter(ticks * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The share of a core that 5000 ticks a second take: 100 % x 5000 x seconds per tick.
    state.counters["core_percent_at_5000Hz"] = benchmark::Counter(
        ticks / (100.0 * 5000.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    reportTravel(state, travel);
}
BENCHMARK(BM_StandTickArmedLimits)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's idle load with the stand running on the wall clock: the event thread
// waits in the message queue with nothing queued while the four loops run; the
// process's CPU time over the wall time, in percent of one core.
// Argument 0: the stand stands still (stepped time), the wait's own load for comparison.
static void BM_StandIdleCpuPercent(benchmark::State& state)
{
    const FourChannelStation station(state.range(0) == 0);
    runFourLoops(5000);
    double percent = 0.0;
    for (auto _ : state) {
        std::thread waiter([] {
            int16_t id = 0, status = 0;
            do
                MciGetMessage(&id, &status, nullptr);
            while (id != 405);
        });
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const auto wall0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        MciInsMessage(405, nullptr);
        waiter.join();
        const double cpu = (cpu1.tv_sec - cpu0.tv_sec) + (cpu1.tv_nsec - cpu0.tv_nsec) * 1e-9;
        percent = 100.0 * cpu / wall;
    }
    state.counters["cpu_percent_of_core"] = percent;
}
BENCHMARK(BM_StandIdleCpuPercent)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
