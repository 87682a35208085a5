// libFuzzer target over the configuration's model alone: any bytes are read as the
// model part of a configuration (the System record with every object record, no
// window records) into a program that holds a configuration of every object kind and
// opens no window of its own (a bare main window): faster than the whole-file target.
// The structural mutator (StructuralMutator.h) changes whole records and items of the
// stream, with the lengths around them mended.
//
// Rules checked for every input:
// - no crash, hang or unbounded growth (the sanitizers and libFuzzer's limits);
// - a refused file leaves the configuration as it was: its model, written before and
//   after, is the same byte for byte;
// - a file that loads is written again and what it writes loads; one that loaded
//   without a box reads back to the same bytes; then the program goes back to its
//   own configuration;
// - one read shows at most one box.
//
// Seeds: run once with CORVANTA_FUZZ_WRITE_SEEDS=<folder>: the model of every kind
// (tests/shell/EveryKind.h), the smaller configuration of inputs, constants and a
// calculated input, a new configuration. tests/fuzz/corpus/model/ holds the shapes of
// damage that once got through (read once by CTest: fuzz.model.regressions).
#include "core/system/CorvantaAppClass.h"
#include "core/system/System.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/parameters/MStatus.h"
#include "platform/viewutil/ApplicationViewManager.h"
#include "platform/viewutil/ScriptedModalDriver.h"
#include "platform/winkit/VArchiver.h"
#include "tests/fuzz/StructuralMutator.h"
#include "tests/shell/EveryKind.h"
#include "tests/support/TestStation.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<TestStation> station;
CorvantaAppClass* app = nullptr;
std::string baseline; // the model the program holds between inputs

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "model_fuzz: %s\n", what);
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

std::string modelBytes()
{
    VArchiver out;
    out.openBufferForWrite();
    MStatus status;
    if (!app->writeModelOnly(out, &status))
        broken("the configuration cannot be written");
    return out.buffer();
}

// Reads `bytes` into the program; true when they loaded. The configuration they
// replaced is released, as the program does once a read is over.
bool read(const std::string& bytes, std::size_t* boxes = nullptr)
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
    krm_test::clearJournal();
    return loaded != 0;
}

void newConfiguration()
{
    CountingModals modals;
    MStatus status;
    VObject* oldModel = app->getModel();
    ApplicationViewManager* oldViews = app->getViews();
    if (!app->newConfiguration(&status))
        broken("no new configuration");
    delete oldViews;
    if (oldModel)
        oldModel->deleteSelf();
}

void setUp()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "model_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    station.emplace(TestStation::withValveCards(
        TestStation::profile("915", "Extended", 2,
                             "[Accel_Comp_Section]\nEnabled=1\nAccel_Slot=14\nNum_Accel_Chan=2\n"
                             "Accel_Channel_1=3\nAccel_Phase_1=1\nAccel_Channel_2=8\nAccel_Phase_2=0\n"),
        2));
    CorvantaAppClass::setProcessExit([](int) { broken("the process was ended"); });
    {
        CountingModals modals;
        app = new CorvantaAppClass();
        MStatus status;
        if (!app->newConfiguration(&status))
            broken("no new configuration");
        const std::string failed = EveryKind::populate(*cvCast<System>(app->getModel()));
        if (!failed.empty())
            broken(("the configuration of every kind could not be made: " + failed).c_str());
    }
    // The program holds the configuration as read back, as after File > Open.
    if (!read(modelBytes()))
        broken("the program's own model does not load");
    baseline = modelBytes();
}

void writeSeeds(const char* folder)
{
    std::vector<std::string> seeds = {baseline};
    newConfiguration();
    seeds.push_back(modelBytes());
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        std::ofstream out(std::string(folder) + "/model" + std::to_string(i) + ".cvc", std::ios::binary);
        out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setUp();
    if (const char* folder = std::getenv("CORVANTA_FUZZ_WRITE_SEEDS")) {
        writeSeeds(folder);
        std::_Exit(0);
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    return StructuralMutator::mutateInPlace(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::size_t boxes = 0;
    if (read(bytes, &boxes)) {
        // What loaded is written again and reads back to the same bytes.
        const std::string saved = modelBytes();
        if (!read(saved))
            broken("a model that loaded was written to a file that does not load");
        // A file that loaded without a box reads back equal (one whose parts were
        // reset was changed by the read, and is told so).
        if (const std::string again = modelBytes(); boxes == 0 && again != saved) {
            // Both writings beside the input, to find the record that changed.
            std::ofstream("written-first", std::ios::binary) << saved;
            std::ofstream("written-again", std::ios::binary) << again;
            broken("a model that loaded does not read back equal");
        }
        if (!read(baseline))
            broken("the program's own model no longer loads");
    } else if (modelBytes() != baseline) {
        broken("a refused file changed the configuration");
    }
    if (boxes > 1)
        broken("one read showed more than one box");
    QCoreApplication::processEvents();
    return 0;
}
