// Building a new configuration on the largest hardware the profile allows (the
// extended aio board, eight control channels), and saving and reading it back as a
// configuration file, empty (argument 0) and with every input slot in use
// (argument 1: DC inputs with a load cell on the card slots, external load washers on
// the extended inputs, calculated inputs naming them). Reported in milliseconds per
// operation, with the file's size; assigning one DC sensor in microseconds.
#include "core/objects/KRMObject.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"
#include "core/objects/MutexGenList.h"

#include "tests/support/TestStation.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// The benchmarks' station: the extended aio board with eight control channels, in
// total simulation. It stays for the whole run.
const std::filesystem::path& benchDir()
{
    static const TestStation* station = new TestStation(TestStation::profile("915", "Extended", 8));
    return station->dir();
}

std::unique_ptr<System> buildNew()
{
    auto system = std::make_unique<System>();
    MStatus status;
    if (!system->initNewSystem(&status))
        return nullptr;
    return system;
}

// Gives every input slot a kind, a sensor and a name; false when one is refused.
bool populate(System& system)
{
    MStatus status;
    for (int n = 1; n <= system.inputHardwareList->getCount(); ++n) {
        auto* slot = cvCast<SystemInputSignal>(system.inputHardwareList->getItemAt(n - 1));
        if (!slot)
            return false;
        const bool hardware = n <= system.numHardwareInputs;
        const Text type = !hardware ? Text(u"Calculation") : n <= 14 ? Text(u"DC Conditioner") : Text(u"External");
        if (!slot->getTypeList().setSelectedName(type, &status))
            return false;
        InputSignal* input = slot->getHeldSignal();
        input->getNameParm().puts(Text::format(Text(u"In %d"), static_cast<long>(n)));
        if (auto* calc = cvCast<CalculatedInput>(input)) {
            calc->equationParm.puts(Text(u"{In 1} * 2 + {In 20}"), &status);
            continue;
        }
        auto* sensorInput = cvCast<SensorInputSignal>(input);
        if (!sensorInput || !input->dimensionList.setSelectedName(Text(u"Force"), &status))
            return false;
        ListItem sensor(n <= 14 ? Text(u"Load Cell 100 kN") : Text(u"Load Washer 50 kN"), nullptr);
        if (!sensorInput->selectSensor(&sensor, &status))
            return false;
    }
    return true;
}

std::unique_ptr<System> buildFor(const benchmark::State& state)
{
    auto system = buildNew();
    if (system && state.range(0) && !populate(*system))
        return nullptr;
    return system;
}

void BM_AssignDCSensor(benchmark::State& state)
{
    benchDir();
    auto system = buildNew();
    auto* slot = system ? cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(1)) : nullptr;
    MStatus status;
    if (!slot || !slot->getTypeList().setSelectedName(Text(u"DC Conditioner"), &status) ||
        !slot->getHeldSignal()->dimensionList.setSelectedName(Text(u"Force"), &status)) {
        state.SkipWithError("no DC input");
        return;
    }
    auto* input = cvCast<SensorInputSignal>(slot->getHeldSignal());
    ListItem big(Text(u"Load Cell 100 kN"), nullptr);
    ListItem small(Text(u"Load Cell 25 kN"), nullptr);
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
    benchDir();
    for (auto _ : state) {
        auto system = buildNew();
        if (!system) {
            state.SkipWithError("the configuration could not be built");
            return;
        }
        benchmark::DoNotOptimize(system.get());
    }
}
BENCHMARK(BM_BuildNewConfiguration)->Unit(benchmark::kMillisecond);

void BM_SaveConfiguration(benchmark::State& state)
{
    const auto file = benchDir() / "largest.cvc";
    auto system = buildFor(state);
    if (!system) {
        state.SkipWithError("the configuration could not be built");
        return;
    }
    for (auto _ : state) {
        VArchiver out;
        out.openForWrite(VPathString::fromUtf8(file.string()));
        out.putObject(system.get());
        if (!out.close()) {
            state.SkipWithError("the file could not be written");
            return;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_SaveConfiguration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadConfiguration(benchmark::State& state)
{
    const auto file = benchDir() / "largest-read.cvc";
    {
        auto system = buildFor(state);
        if (!system) {
            state.SkipWithError("the configuration could not be built");
            return;
        }
        VArchiver out;
        out.openForWrite(VPathString::fromUtf8(file.string()));
        out.putObject(system.get());
        out.close();
    }
    for (auto _ : state) {
        VArchiver in;
        in.openForRead(VPathString::fromUtf8(file.string()));
        std::unique_ptr<System> back(cvCast<System>(in.getObject()));
        MStatus status;
        if (!back || !back->getErrorStatus(&status)) {
            state.SkipWithError("the file could not be read");
            return;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_ReadConfiguration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
