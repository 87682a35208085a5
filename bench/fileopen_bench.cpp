// File > Open as the operator chooses it: the fullest configuration (FullestConfiguration.h:
// the extended board, four channels, every list filled) with its windows open, saved
// and opened again, and opened once more from the File menu over the configuration it
// was itself read into, in total simulation (argument 1) and on the simulated
// controller (argument 3). Each iteration is the whole command: the file dialog's
// choice, the save question answered No, the file read, its windows shown, and the
// configuration it replaces released. Reported in milliseconds, with the file's size
// and the counts of what the configuration holds, and the message boxes that appeared
// during the opens (none should: each is answered Cancel and counted).
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/DialogModel.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "shell/CorvantaViews.h"
#include "shell/FileOpenViewManager.h"
#include "shell/ShellSlots.h"

#include "tests/support/TestStation.h"

#include "bench/FullestConfiguration.h"

#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Lets the program handle what is queued: the replaced configuration is released
// from the event loop.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The windows an operator keeps open beside the main window: every window of the
// view root that is a window (not a dialog run from a menu) and may open.
void openWindows(CorvantaViews& views)
{
    for (int i = 0; i < views.getNumViewManagers(); ++i) {
        ViewManager* manager = views.viewModelAt(i);
        if (!manager || cvCast<DialogModel>(manager) || i == ShellSlots::ToolBarEdit || i == ShellSlots::Debug ||
            i == ShellSlots::ConfigPreview || !manager->isViewValid())
            continue;
        manager->showWindow();
        settle();
    }
}

int openWindowCount(CorvantaViews* views)
{
    int open = 0;
    for (int i = 0; views && i < views->getNumViewManagers(); ++i)
        open += views->viewModelAt(i) && views->viewModelAt(i)->getWindow() ? 1 : 0;
    return open;
}

void BM_FileOpenFullestConfiguration(benchmark::State& state)
{
    const int runMode = static_cast<int>(state.range(0));
    TestStation station(fullest::profile(runMode));
    KRMObject::programRunMode = runMode;
    krm_test::recordCalls(false);
    bool failed = false;
    int boxes = 0;
    ScriptedModalDriver modals;
    modals.setFailureHandler([&](const std::string&) { ++boxes; });
    ModalDriver* before = ModalDriver::install(&modals);
    CorvantaAppClass::setViewRootMaker(
        [](CorvantaAppClass* a, System* s) -> ApplicationViewManager* { return new CorvantaViews(a, s); });
    CorvantaAppClass::setProcessExit([](int) { std::abort(); });
    {
        CorvantaAppClass app;
        MStatus status;
        const std::filesystem::path file = station.dir() / "fullest.cvc";
        const Text path = Text::fromUtf8(file.string());
        fullest::Counts made;
        if (app.newConfiguration(&status)) {
            made = fullest::fill(*app.getSystem());
            openWindows(*dynamic_cast<CorvantaViews*>(app.getViews()));
            // The configuration on screen is itself read from the file, as after a start on it.
            if (!app.archiveApplication(path, &status) || !app.restoreApplication(path, &status))
                failed = true;
            settle();
        } else {
            failed = true;
        }
        const int windows = openWindowCount(dynamic_cast<CorvantaViews*>(app.getViews()));
        boxes = 0;
        for (auto _ : state) {
            if (failed)
                break;
            auto* open = cvCast<FileOpenViewManager>(app.getViews()->viewModelAt(ShellSlots::FileOpen));
            modals.chooseFile(ModalRequest::Kind::OpenFile, path);
            modals.answerMessage(MessageBoxResult::No);
            const Clock::time_point start = Clock::now();
            const int opened = open ? open->openConfiguration() : 0;
            settle();
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            if (opened != 1 || modals.pendingSteps() != 0)
                failed = true;
        }
        if (failed)
            state.SkipWithError("the configuration did not open");
        state.counters["boxes"] = boxes;
        state.counters["windows"] = windows;
        state.counters["inputs"] = made.inputs;
        state.counters["modes"] = made.modes;
        state.counters["file_bytes"] = std::filesystem::exists(file) ? double(std::filesystem::file_size(file)) : 0;
        delete app.getViews();
        if (VObject* model = app.getModel())
            model->deleteSelf();
        settle();
    }
    CorvantaAppClass::setProcessExit(nullptr);
    CorvantaAppClass::setViewRootMaker(nullptr);
    ModalDriver::install(before);
}
BENCHMARK(BM_FileOpenFullestConfiguration)
    ->Arg(KRMObject::TotalSim)
    ->Arg(KRMObject::RealController)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace
