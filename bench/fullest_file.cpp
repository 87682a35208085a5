// Writes the fullest configuration (FullestConfiguration.h) with its windows open into a
// station folder for the program to read, as the File > Open benchmark makes it:
//   fullest_file <folder> <run mode 1|2|3>
// gives <folder>/corvanta.ini (the station's profile: the extended board, four channels
// with their valve cards, in the run mode), <folder>/fullest.cvc (the configuration,
// its windows open) and <folder>/fullest-other.cvc (another file with the same windows:
// fullest::vary), then prints the counts of what the configuration holds. The
// program started with CORVANTA_PROFILE=<folder>/corvanta.ini reads the file on the
// station it was made on (scripts/xopen-bench). Runs offscreen.
#include "core/objects/KRMObject.h"
#include "core/system/CorvantaAppClass.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/viewutil/DialogModel.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "shell/CorvantaViews.h"
#include "shell/ShellSlots.h"

#include "bench/FullestConfiguration.h"
#include "bench/OperatorWindows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using benchwindows::openWindows;
using benchwindows::settle;

int usage()
{
    std::fprintf(stderr, "usage: fullest_file <folder> <run mode 1|2|3>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    const int runMode = std::atoi(argv[2]);
    if (runMode < KRMObject::TotalSim || runMode > KRMObject::RealController)
        return usage();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);

    std::error_code ec;
    std::filesystem::create_directories(folder / "config", ec);
    const std::filesystem::path profile = folder / "corvanta.ini";
    std::ofstream(profile, std::ios::binary) << fullest::profile(runMode);
    krm_test::setProfilePath(profile);
    krm_test::setConfigDir(folder / "config");
    krm_test::setDataDir(krm_test::shippedDataDir());
    krm_test::reset();
    krm_test::recordCalls(false);
    KRMObject::programRunMode = runMode;

    // Any message box is a failure: nothing here asks the operator anything.
    ScriptedModalDriver modals;
    int boxes = 0;
    modals.setFailureHandler([&boxes](const std::string& what) {
        ++boxes;
        std::fprintf(stderr, "unexpected: %s\n", what.c_str());
    });
    ModalDriver::install(&modals);
    CorvantaAppClass::setViewRootMaker(
        [](CorvantaAppClass* a, System* s) -> ApplicationViewManager* { return new CorvantaViews(a, s); });
    CorvantaAppClass::setProcessExit([](int code) { std::_Exit(code == 0 ? 3 : code); });

    int status = 1;
    {
        CorvantaAppClass app;
        MStatus made;
        const Text path = Text::fromUtf8((folder / "fullest.cvc").string());
        if (app.newConfiguration(&made)) {
            const fullest::Counts counts = fullest::fill(*app.getSystem());
            auto* views = dynamic_cast<CorvantaViews*>(app.getViews());
            const int windows = views ? openWindows(*views) : 0;
            const Text other = Text::fromUtf8((folder / "fullest-other.cvc").string());
            bool written = app.archiveApplication(path, &made);
            fullest::vary(*app.getSystem());
            written = written && app.archiveApplication(other, &made);
            if (written && boxes == 0) {
                std::printf("inputs=%d constants=%d modes=%d outputs=%d actions=%d meters=%d pane_lines=%d "
                            "scopes=%d windows=%d\n",
                            counts.inputs, counts.constants, counts.modes, counts.outputs, counts.actions,
                            counts.meters, counts.paneLines, counts.scopes, windows);
                status = 0;
            }
        }
        if (status != 0)
            std::fprintf(stderr, "the fullest configuration was not written: %s\n",
                         made.displayText().toUtf8().c_str());
        delete app.getViews();
        if (VObject* model = app.getModel())
            model->deleteSelf();
        settle();
    }
    CorvantaAppClass::setProcessExit(nullptr);
    CorvantaAppClass::setViewRootMaker(nullptr);
    ModalDriver::install(nullptr);
    krm_test::reset();
    return status;
}
