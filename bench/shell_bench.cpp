// Application shell: building the view root with its main window, menus and one
// station row per control channel, rebuilding the rows after a change of the
// channel list, and writing the configuration report of the largest configuration
// (every list filled, see LargestConfiguration) to a text file.
#include "bench/support/LargestConfiguration.h"

#include "core/objects/CtrlChanVTGenList.h"
#include "core/objects/InpSigVTGenList.h"
#include "core/objects/KRMObject.h"
#include "core/objects/KRMValidObject.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/OneOfList.h"
#include "platform/parameters/TwoState.h"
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

// A control channel as a station row shows it (the control subsystem's channels
// hand the same parameters to the rows).
class BenchChannel : public KRMValidObject
{
public:
    BenchChannel(System* owner, const Text& name) : KRMValidObject(owner, &name), apc(Text(u"Off"), Text(u"On"))
    {
        for (const char16_t* m : {u"None", u"Displacement", u"Force"})
            modes.addItem(Text(m), nullptr);
        currentMode.setList(&modes);
        nextMode.setList(&modes, 1);
    }
    ~BenchChannel() override { setDeletingFlag(); }

    GenList modes;
    OneOfList currentMode;
    TwoState apc;
    OneOfList nextMode;
};

struct Station
{
    explicit Station(int channelCount)
    {
        benchDir();
        StationView::setParmSource([](KRMValidObject* c) {
            StationView::Parms p;
            if (auto* b = dynamic_cast<BenchChannel*>(c)) {
                p.currentMode = &b->currentMode;
                p.apcState = &b->apc;
                p.nextMode = &b->nextMode;
            }
            return p;
        });
        system = std::make_unique<System>();
        system->buildRunStateChoices();
        system->buildHpsStateChoices();
        for (int i = 0; i < channelCount; ++i) {
            auto c = std::make_unique<BenchChannel>(system.get(), Text::fromUtf8("Channel " + std::to_string(i + 1)));
            system->registerControlChannel(c.get());
            c->setDefined(1);
            channels.push_back(std::move(c));
        }
    }
    ~Station()
    {
        channels.clear();
        system.reset();
        StationView::setParmSource(nullptr);
    }
    std::unique_ptr<System> system;
    std::vector<std::unique_ptr<BenchChannel>> channels;
};

void BM_BuildViewRootWithStationRows(benchmark::State& state)
{
    Station station(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto views = std::make_unique<CorvantaViews>(nullptr, station.system.get());
        QApplication::processEvents();
        benchmark::DoNotOptimize(views->getMainWindow());
    }
    state.counters["rows"] = static_cast<double>(state.range(0) + 1);
}
BENCHMARK(BM_BuildViewRootWithStationRows)->Arg(0)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_RebuildStationRows(benchmark::State& state)
{
    Station station(static_cast<int>(state.range(0)));
    CorvantaViews views(nullptr, station.system.get());
    GenList* list = station.system->channelValidList;
    for (auto _ : state) {
        // What a rename or a newly defined channel sets off.
        views.channelListChanged(*list, nullptr);
        QApplication::processEvents();
    }
    state.counters["rows"] = static_cast<double>(state.range(0) + 1);
}
BENCHMARK(BM_RebuildStationRows)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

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
