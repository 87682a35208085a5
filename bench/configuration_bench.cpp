// Building a new configuration on the largest hardware the profile allows (the
// extended aio board, four control channels), and saving and reading it back as a
// configuration file, new (argument 0) and with every list filled (argument 1; see
// LargestConfiguration). Reading the filled configuration again with sensor databases
// of several sizes (the argument: sensors in the database, each input its own).
// Reported in milliseconds per operation, with the file's size; assigning one DC
// sensor in microseconds.
#include "bench/support/LargestConfiguration.h"

#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

std::unique_ptr<System> buildFor(benchmark::State& state, int filled)
{
    std::string why;
    auto system = filled ? LargestConfiguration::buildFullest(&why) : LargestConfiguration::buildNew();
    if (!system)
        state.SkipWithError(filled ? why.c_str() : "the configuration could not be built");
    return system;
}

bool write(System& system, const std::filesystem::path& file)
{
    VArchiver out;
    out.openForWrite(VPathString::fromUtf8(file.string()));
    out.putObject(&system);
    return out.close();
}

// Reads the file's configuration as File > Open does, until the state ends. The
// release of the configuration read is not timed.
void readRepeatedly(benchmark::State& state, const std::filesystem::path& file)
{
    for (auto _ : state) {
        VArchiver in;
        in.openForRead(VPathString::fromUtf8(file.string()));
        std::unique_ptr<System> back(cvCast<System>(in.getObject()));
        in.close();
        MStatus status;
        if (!back || !back->getErrorStatus(&status)) {
            state.SkipWithError(back ? status.displayText().toUtf8().c_str() : "the file could not be read");
            return;
        }
        state.PauseTiming();
        back.reset();
        state.ResumeTiming();
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}

void BM_AssignDCSensor(benchmark::State& state)
{
    auto system = LargestConfiguration::buildNew();
    auto* slot = system ? cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(1)) : nullptr;
    MStatus status;
    if (!slot || !slot->getTypeList().setSelectedName(Text(u"DC Conditioner"), &status) ||
        !slot->getHeldSignal()->dimensionList.setSelectedName(Text(u"Force"), &status)) {
        state.SkipWithError("no DC input");
        return;
    }
    auto* input = cvCast<SensorInputSignal>(slot->getHeldSignal());
    ListItem big(Text(u"Load Cell 1"), nullptr);
    ListItem small(Text(u"Load Cell 2"), nullptr);
    bool which = false;
    for (auto _ : state) {
        which = !which;
        if (!input->selectSensor(which ? &big : &small, &status)) {
            state.SkipWithError("the sensor was refused");
            return;
        }
    }
}
BENCHMARK(BM_AssignDCSensor)->Unit(benchmark::kMicrosecond);

void BM_BuildNewConfiguration(benchmark::State& state)
{
    for (auto _ : state) {
        auto system = buildFor(state, 0);
        if (!system)
            return;
        benchmark::DoNotOptimize(system.get());
    }
}
BENCHMARK(BM_BuildNewConfiguration)->Unit(benchmark::kMillisecond);

void BM_SaveConfiguration(benchmark::State& state)
{
    const auto file = LargestConfiguration::station() / "largest.cvc";
    auto system = buildFor(state, static_cast<int>(state.range(0)));
    if (!system)
        return;
    for (auto _ : state) {
        if (!write(*system, file)) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_SaveConfiguration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadConfiguration(benchmark::State& state)
{
    const auto file = LargestConfiguration::station() / "largest-read.cvc";
    {
        auto system = buildFor(state, static_cast<int>(state.range(0)));
        if (!system)
            return;
        if (!write(*system, file)) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    readRepeatedly(state, file);
}
BENCHMARK(BM_ReadConfiguration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The filled configuration read with a sensor database of `range(0)` sensors.
void BM_ReadFilledConfigurationBySensorCount(benchmark::State& state)
{
    const auto file = LargestConfiguration::station() / "largest-sensors.cvc";
    LargestConfiguration::useSensorDatabase(static_cast<int>(state.range(0)));
    {
        auto system = buildFor(state, 1);
        const bool written = system && write(*system, file);
        if (system && !written)
            state.SkipWithError("the file could not be written");
        if (!written) {
            LargestConfiguration::useSensorDatabase(LargestConfiguration::kSensors);
            return;
        }
    }
    readRepeatedly(state, file);
    state.counters["sensors"] = static_cast<double>(state.range(0));
    LargestConfiguration::useSensorDatabase(LargestConfiguration::kSensors);
}
BENCHMARK(BM_ReadFilledConfigurationBySensorCount)->Arg(39)->Arg(78)->Arg(156)->Unit(benchmark::kMillisecond);

} // namespace
