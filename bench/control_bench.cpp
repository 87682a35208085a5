// Control channels: one tick of the control-channel poll over four defined channels
// (the controller asked for each channel's current mode, each channel taking it), in
// microseconds; and saving and reading back a configuration of four channels with 15
// control modes each (PIDF, and one CASC and one CLC mode per channel, each with its
// loop defined), in milliseconds.
#include "control/ControllerCtrlChan.h"
#include "control/PIDF.h"
#include "control/SystemControlChannel.h"
#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/KRMObject.h"
#include "core/objects/MutexGenList.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemInputSignal.h"

#include "bench/FullestConfiguration.h"
#include "tests/support/TestStation.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Four channels, each with 13 PIDF modes fed back by a Force input of its own
// (segment generator and pod sources in turn), a CASC mode with the next channel's
// input inside, a CLC mode limited by it, and a 371 valve.
std::unique_ptr<System> buildChannels()
{
    static const TestStation* station = [] {
        auto* made = new TestStation(TestStation::profile("915", "Standard", 4));
        // Nothing here reads the journal of calls: it is off, as in the program.
        krm_test::recordCalls(false);
        return made;
    }();
    (void)station;
    auto system = std::make_unique<System>();
    MStatus status;
    if (!system->initNewSystem(&status))
        return nullptr;
    SensorInputSignal* inputs[4] = {};
    for (int n = 1; n <= 4; ++n) {
        auto* inputSlot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(n + 1));
        if (!inputSlot || !inputSlot->getTypeList().setSelectedName(Text(u"DC Conditioner"), &status))
            return nullptr;
        auto* input = cvCast<SensorInputSignal>(inputSlot->getHeldSignal());
        input->getNameParm().puts(Text::format(Text(u"Load %d"), static_cast<long>(n)));
        input->dimensionList.setSelectedName(Text(u"Force"), &status);
        ListItem sensor(Text(u"Load Cell 100 kN"), nullptr);
        if (!input->selectSensor(&sensor, &status))
            return nullptr;
        inputs[n - 1] = input;
    }
    for (int n = 1; n <= 4; ++n) {
        auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(n - 1));
        fullest::fillModes(*cvCast<ControllerCtrlChan>(slot->getHeldChannel()), inputs[n - 1], inputs[n % 4],
                           status);
    }
    return system;
}

void BM_ChannelPollTick(benchmark::State& state)
{
    auto system = buildChannels();
    if (!system || system->channelValidList->getCount() != 4) {
        state.SkipWithError("the four channels are not defined");
        return;
    }
    krm_test::clearJournal();
    for (auto _ : state) {
        system->channelValidList->timerTick();
        krm_test::clearJournal();
    }
}
BENCHMARK(BM_ChannelPollTick)->Unit(benchmark::kMicrosecond);

void BM_SaveAndReadChannels(benchmark::State& state)
{
    auto system = buildChannels();
    if (!system) {
        state.SkipWithError("the configuration was not built");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        VArchiver out;
        out.openBufferForWrite();
        out.putObject(system.get());
        bytes = out.buffer().size();
        VArchiver in;
        in.openBufferForRead(out.buffer());
        std::unique_ptr<System> back(cvCast<System>(in.getObject()));
        benchmark::DoNotOptimize(back.get());
        krm_test::clearJournal();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveAndReadChannels)->Unit(benchmark::kMillisecond);

} // namespace
