// What the configuration fuzz targets (config_fuzz.cpp, model_fuzz.cpp) share: the
// station and the program they read into, the counted boxes of a read, the read that
// releases the configuration it replaced, and the way a target stops on a broken rule.
// Each target is one translation unit that includes this header once.
#pragma once

#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/KRMPort.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "shell/CVConfigPreview.h"
#include "platform/winkit/VArchiver.h"
#include "tests/shell/EveryKind.h"
#include "tests/support/TestStation.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace FuzzTarget {

inline const char* targetName = "fuzz";
inline std::optional<TestStation> station;
inline CorvantaAppClass* app = nullptr;

// A broken rule: told on stderr, then the process aborts, leaving the input behind.
[[noreturn]] inline void broken(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", targetName, what);
    std::fflush(stderr);
    std::abort();
}

// Every box a read shows is answered (with its cancel answer) and counted.
struct CountingModals : ScriptedModalDriver
{
    CountingModals() : scope(*this)
    {
        setFailureHandler([](const std::string&) {});
    }
    ScopedModalDriver scope;
};

// Inputs 3 and 8 are on the acceleration-compensation card; both channels have a valve card.
inline std::string profileText()
{
    return TestStation::withValveCards(
        TestStation::profile("915", "Extended", 2,
                             "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=14\nNum_Accel_Chan=2\n"
                             "Accel_Channel_1=3\nAccel_Phase_1=1\nAccel_Channel_2=8\nAccel_Phase_2=0\n"),
        2);
}

// Qt (offscreen) and the station (of `profile`); a request to end the process is a
// broken rule.
inline void startStation(const char* name, const std::string& profile = profileText())
{
    targetName = name;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static std::string argv0 = name;
    static char* argv[] = {argv0.data(), nullptr};
    new QApplication(argc, argv);
    station.emplace(profile);
    CorvantaAppClass::setProcessExit([](int) { broken("the process was ended"); });
}

// The program with a new configuration, filled by `populate` (boxes answered).
template <class Populate>
void startProgram(Populate populate)
{
    CountingModals modals;
    app = new CorvantaAppClass();
    MStatus status;
    if (!app->newConfiguration(&status))
        broken("no new configuration");
    populate(*cvCast<System>(app->getModel()));
}

// An object of every kind in `s`; boxes are answered by the caller's driver.
inline void populateEveryKind(System& s)
{
    const std::string failed = EveryKind::populate(s);
    if (!failed.empty())
        broken(("the configuration of every kind could not be made: " + failed).c_str());
}

// The configuration the program holds as the model part of a file (memory format).
inline std::string modelBytes()
{
    VArchiver out;
    out.openBufferForWrite();
    MStatus status;
    if (!app->writeModelOnly(out, &status))
        broken("the configuration cannot be written");
    return out.buffer();
}

// Reads `bytes` into the program; true when they loaded. The configuration they
// replaced is released, as the program does once a read is over. `boxes` gets the
// number of boxes the read showed, `repeated` whether one message was shown twice.
inline bool read(const std::string& bytes, std::size_t* boxes = nullptr, bool* repeated = nullptr)
{
    CountingModals modals;
    ApplicationViewManager* oldViews = app->getViews();
    VObject* oldModel = app->getModel();
    VArchiver in;
    MStatus status;
    int loaded = 0;
    if (in.openBufferForRead(bytes))
        loaded = app->readConfiguration(in, &status);
    in.close();
    if (loaded) {
        if (app->getViews() != oldViews)
            delete oldViews;
        if (oldModel && app->getModel() != oldModel)
            oldModel->deleteSelf();
    }
    if (boxes)
        *boxes = modals.records().size();
    if (repeated) {
        std::map<std::u16string, int> seen;
        *repeated = false;
        for (const auto& record : modals.records())
            if (++seen[record.text.str()] > 1)
                *repeated = true;
    }
    krm_test::clearJournal();
    return loaded != 0;
}

// The configuration report of the configuration the program holds, every section, as
// File > Print Preview writes it.
inline void printReport()
{
    CountingModals modals;
    CVConfigPreview preview(cvCast<System>(app->getModel()), nullptr, nullptr);
    KRMPort port;
    preview.printReport(port);
}

// Replaces the configuration the program holds by a new one.
inline void newConfiguration()
{
    CountingModals modals;
    MStatus status;
    if (!app->newConfiguration(&status))
        broken("no new configuration");
    QCoreApplication::processEvents(); // the replaced configuration is released
}

// Writes `seeds` to `folder` as <prefix>0.cvc, <prefix>1.cvc, ...
inline void writeSeedFiles(const char* folder, const char* prefix, const std::vector<std::string>& seeds)
{
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(folder) + "/" + prefix + std::to_string(i) + ".cvc", std::ios::binary);
        out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
}

} // namespace FuzzTarget
