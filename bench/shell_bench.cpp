// Application shell: building the view root with its main window, menus and one
// station row per control channel, rebuilding the rows after a change of the
// channel list, and writing the configuration report of a new configuration on
// the largest hardware the profile allows to a text file.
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
#include "signals/CalculatedInput.h"
#include "signals/SystemInputSignal.h"

#include "tests/support/TestStation.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The benchmarks' station: the extended aio board with eight control channels, in
// total simulation. It stays for the whole run.
const std::filesystem::path& benchDir()
{
    static const TestStation* station = new TestStation(TestStation::profile("915", "Extended", 8));
    return station->dir();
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

// Defines every calculated input of the configuration, each over a calculation
// constant, so the report lists inputs as well as constants.
int defineCalculations(System& system)
{
    int defined = 0;
    MutexGenList* holders = system.inputHardwareList;
    for (int i = 0; holders && i < holders->getCount(); ++i) {
        auto* slot = cvCast<SystemInputSignal>(holders->getItemAt(i));
        GenList* types = slot ? slot->getTypeList().getList() : nullptr;
        MStatus status;
        if (!types || types->getIndexOfName(Text(u"Calculation")) < 0 ||
            slot->getTypeList().setSelectedName(Text(u"Calculation"), &status) != 1)
            continue;
        auto* calc = cvCast<CalculatedInput>(slot->getHeldSignal());
        const Text equation = Text::fromUtf8("={Constant " + std::to_string(defined % 16 + 1) + "} * 2 + 1");
        if (calc && calc->equationParm.puts(equation, &status) == 1)
            ++defined;
    }
    return defined;
}

void BM_WriteConfigurationReportToFile(benchmark::State& state)
{
    const auto dir = benchDir();
    auto system = std::make_unique<System>();
    MStatus status;
    if (!system->initNewSystem(&status)) {
        state.SkipWithError("the configuration could not be built");
        return;
    }
    defineCalculations(*system);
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
