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
//   after, is the same byte for byte (both are left beside the input when not);
// - a file that loads prints its configuration report (File > Print Preview), is
//   written again, and what it writes loads and reads back to the same bytes (a part
//   the read reset is saved as the next read leaves it); then it is released as
//   File > Open over it does (every other one as the exit does, the program then
//   reading its own configuration into an empty application), and the program's own
//   configuration writes the same bytes as before (nothing of the file stays behind);
// - one read shows at most one box.
//
// Seeds: run once with CORVANTA_FUZZ_WRITE_SEEDS=<folder>: the model of every kind
// (tests/shell/EveryKind.h), the smaller configuration of inputs, constants and a
// calculated input, a new configuration. tests/fuzz/corpus/model/ holds the shapes of
// damage that once got through (read once by CTest: fuzz.model.regressions).
#include "tests/fuzz/FuzzTargetSupport.h"
#include "tests/fuzz/StructuralMutator.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace FuzzTarget;

std::string baseline; // the model the program holds between inputs

void setUp()
{
    startStation("model_fuzz");
    startProgram(populateEveryKind);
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
    writeSeedFiles(folder, "model", seeds);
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
        printReport();
        // What loaded is written again and reads back to the same bytes, whether or
        // not the read reset a part of it (a reset part is saved as the read left it).
        const std::string saved = modelBytes();
        if (!read(saved)) {
            std::ofstream("written-first", std::ios::binary) << saved;
            broken("a model that loaded was written to a file that does not load");
        }
        if (const std::string again = modelBytes(); again != saved) {
            // Both writings beside the input, to find the record that changed.
            std::ofstream("written-first", std::ios::binary) << saved;
            std::ofstream("written-again", std::ios::binary) << again;
            broken("a model that loaded does not read back equal");
        }
        // Released as the exit does (every other file), or by File > Open over it.
        static bool exitRelease = false;
        exitRelease = !exitRelease;
        if (exitRelease)
            app->releaseConfiguration();
        if (!read(baseline))
            broken("the program's own model no longer loads");
        // Nothing of the file stays behind once the program holds its own model again.
        if (const std::string restored = modelBytes(); restored != baseline) {
            std::ofstream("model-expected", std::ios::binary) << baseline;
            std::ofstream("model-restored", std::ios::binary) << restored;
            broken("the program's own model reads back changed after a file that loaded");
        }
    } else if (const std::string after = modelBytes(); after != baseline) {
        std::ofstream("model-expected", std::ios::binary) << baseline;
        std::ofstream("model-after-refusal", std::ios::binary) << after;
        broken("a refused file changed the configuration");
    }
    if (boxes > 1)
        broken("one read showed more than one box");
    QCoreApplication::processEvents();
    return 0;
}
