// Application shell: building the view root with its main window, menus and one
// station row per defined control channel (the real channels of the largest station,
// at most the four the box holds), rebuilding the rows after a change of the channel
// list, and writing the configuration report of the largest configuration
// (every list filled, see LargestConfiguration) to a text file.
#include "bench/FullestConfiguration.h"
#include "bench/support/LargestConfiguration.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/KRMObject.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/KRMFile.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/OrderedView.h"
#include "shell/CVConfigPreview.h"
#include "shell/CorvantaViews.h"
#include "shell/StationView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::filesystem::path& benchDir()
{
    return LargestConfiguration::station();
}

// A new configuration of the largest station (four control channels, the most the
// box holds) with `channelCount` of its real control channels defined: each fed back
// by a Force input of its own, its mode slots filled and a 371 valve.
struct Station
{
    explicit Station(int channelCount)
    {
        system = LargestConfiguration::buildNew();
        if (!system)
            return;
        MStatus status;
        std::vector<InputSignal*> inputs;
        for (int n = 1; n <= LargestConfiguration::kChannels; ++n) {
            auto* slot = cvCast<SystemInputSignal>(system->inputHardwareList->getItemAt(n - 1));
            if (!slot || !slot->getTypeList().setSelectedName(Text(u"DC Conditioner"), &status))
                return;
            auto* input = cvCast<SensorInputSignal>(slot->getHeldSignal());
            input->getNameParm().puts(Text::format(Text(u"Load %d"), static_cast<long>(n)));
            input->dimensionList.setSelectedName(Text(u"Force"), &status);
            ListItem sensor(Text::fromUtf8("Load Cell " + std::to_string(n)), nullptr);
            if (!input->selectSensor(&sensor, &status))
                return;
            inputs.push_back(input);
        }
        for (int n = 1; n <= channelCount; ++n) {
            auto* slot = cvCast<SystemControlChannel>(system->channelHardwareList->getItemAt(n - 1));
            auto* channel = slot ? cvCast<ControllerCtrlChan>(slot->getHeldChannel()) : nullptr;
            if (!channel)
                return;
            fullest::fillModes(*channel, inputs[static_cast<std::size_t>(n - 1)],
                               inputs[static_cast<std::size_t>(n % LargestConfiguration::kChannels)], status);
            defined += channel->isDefined() ? 1 : 0;
        }
    }
    bool ready(int channelCount) const { return system && defined == channelCount; }

    std::unique_ptr<System> system;
    int defined = 0;
};

void BM_BuildViewRootWithStationRows(benchmark::State& state)
{
    Station station(static_cast<int>(state.range(0)));
    if (!station.ready(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the channels could not be defined");
        return;
    }
    for (auto _ : state) {
        auto views = std::make_unique<CorvantaViews>(nullptr, station.system.get());
        QApplication::processEvents();
        benchmark::DoNotOptimize(views->getMainWindow());
    }
    state.counters["rows"] = static_cast<double>(state.range(0) + 1);
}
BENCHMARK(BM_BuildViewRootWithStationRows)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_RebuildStationRows(benchmark::State& state)
{
    Station station(static_cast<int>(state.range(0)));
    if (!station.ready(static_cast<int>(state.range(0)))) {
        state.SkipWithError("the channels could not be defined");
        return;
    }
    CorvantaViews views(nullptr, station.system.get());
    GenList* list = station.system->channelValidList;
    for (auto _ : state) {
        // What a rename or a newly defined channel sets off.
        views.channelListChanged(*list, nullptr);
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(state.range(0) + 1);
}
BENCHMARK(BM_RebuildStationRows)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_WriteConfigurationReportToFile(benchmark::State& state)
{
    const auto dir = benchDir();
    std::string why;
    auto system = LargestConfiguration::buildFullest(&why);
    if (!system) {
        state.SkipWithError(why.c_str());
        return;
    }
    CVConfigPreview preview(system.get(), nullptr, nullptr);
    const Text path = Text::fromUtf8((dir / "report.txt").string());
    for (auto _ : state) {
        KRMFile file;
        if (!file.open(path)) {
            state.SkipWithError("the report file could not be opened");
            return;
        }
        preview.printReport(file);
        if (!file.close()) {
            state.SkipWithError("the report file could not be written");
            return;
        }
    }
    KRMPort port;
    preview.printReport(port);
    state.counters["report_lines"] = static_cast<double>(port.lines().size());
    state.counters["inputs"] = static_cast<double>(system->inputValidList ? system->inputValidList->getCount() : 0);
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "report.txt"));
}
BENCHMARK(BM_WriteConfigurationReportToFile)->Unit(benchmark::kMillisecond);

} // namespace
