// libFuzzer target over the whole configuration reader: any bytes are read as a
// configuration file (the System record with every object record, the view part)
// into an application that already holds a configuration, as File > Open does.
//
// Rules checked for every input:
// - no crash, hang or unbounded growth (the sanitizers and libFuzzer's limits);
// - a refused file leaves the configuration on screen as it was: its model part,
//   written before and after, is the same byte for byte;
// - a file that loads prints its configuration report, can be saved again and reads
//   back equal (a part the read reset is saved as the next read leaves it), and is
//   released as File > Open over it does (every other one as the exit does) before
//   the program goes back to its own configuration for the next input;
// - one read shows each distinct message at most once.
//
// A file of today's format carries a checksum that any change breaks, so a mutated
// file would only ever reach the checksum test. Each such input is read twice: as it
// is (a stale checksum: refused, nothing changes) and with its checksum written again,
// as a tool or a hand edit leaves it, so that the mutation reaches the readers. Set
// CORVANTA_FUZZ_RESEAL=0 to read inputs only as they are.
//
// Seeds: run once with CORVANTA_FUZZ_WRITE_SEEDS=<folder> to write a starting corpus:
// a configuration with an object of every kind (tests/shell/EveryKind.h: inputs of
// every type, constants, a calculated input, two driven channels with PIDF, CASC and
// CLC modes, every detector and action kind, outputs, meters, a pane, the scope) in
// the file format with its checksum, in the memory format without, and model only;
// the smaller configuration of inputs, constants and a calculated input; a new one.
#include "platform/parameters/MStatus.h"
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VPathString.h"
#include "shell/CorvantaViews.h"
#include "signals/CalculatedConstant.h"
#include "signals/CalculatedInput.h"
#include "signals/SensorInputSignal.h"
#include "signals/SystemCalculatedConstant.h"
#include "signals/SystemInputSignal.h"
#include "core/objects/MutexGenList.h"
#include "tests/fuzz/FuzzTargetSupport.h"
#include "tests/fuzz/StructuralMutator.h"
#include "tests/support/ArchiveSurgery.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace FuzzTarget;

std::string baseline; // the file of the configuration the program holds between inputs

SystemInputSignal* slot(System& s, int number)
{
    return cvCast<SystemInputSignal>(s.inputHardwareList->getItemAt(number - 1));
}

// Gives slot `number` the type, a name and, for a sensor input, the first sensor offered.
void makeInput(System& s, int number, const char16_t* type, const char16_t* name)
{
    SystemInputSignal* holder = slot(s, number);
    if (!holder || holder->getTypeList().setSelectedName(Text(type)) != 1)
        broken("an input type could not be chosen");
    InputSignal* in = holder->getHeldSignal();
    in->getNameParm().puts(Text(name));
    if (auto* sensorInput = cvCast<SensorInputSignal>(in)) {
        OneOfList* sensors = sensorInput->getSensorList();
        if (sensors && sensors->getCount() > 1) {
            ListItem pick(sensors->getList()->getItemNameAt(1), nullptr);
            MStatus status;
            sensorInput->selectSensor(&pick, &status);
        }
    }
}

// Inputs of every kind, a constant and a calculated input naming them.
void populate(System& s)
{
    makeInput(s, 1, u"AC Conditioner", u"Stroke");
    makeInput(s, 2, u"DC Conditioner", u"Load");
    makeInput(s, 3, u"DC Conditioner", u"Accel Load");
    makeInput(s, 7, u"External", u"Temperature");
    makeInput(s, 8, u"External", u"Washer");
    if (auto* holder = cvCast<SystemCalculatedConstant>(s.constantHardwareList->getItemAt(0)))
        if (auto* gain = cvCast<CalculatedConstant>(holder->getHeldObject())) {
            gain->getNameParm().puts(Text(u"Gain"));
            MStatus status;
            gain->valueNumber.setValue(2.5f, &status);
        }
    const int calc = s.numHardwareInputs + 1;
    makeInput(s, calc, u"Calculation", u"Stress");
    if (auto* stress = cvCast<CalculatedInput>(slot(s, calc)->getHeldSignal())) {
        MStatus status;
        stress->equationParm.puts(Text(u"{Load} * {Gain}"), &status);
    }
}

std::string fileBytes(bool modelOnly)
{
    VArchiver out;
    out.openBufferForWrite();
    MStatus status;
    if (!(modelOnly ? app->writeModelOnly(out, &status) : app->writeConfiguration(out, &status)))
        broken("the configuration on screen cannot be written");
    return out.buffer();
}

// The same file as the program writes it to disk (with its checksum).
std::string sealedFileBytes()
{
    const std::string path = (station->dir() / "sealed.cvc").string();
    MStatus status;
    if (!app->archiveApplication(Text::fromUtf8(path), &status))
        broken("the configuration on screen cannot be saved");
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void setUp()
{
    startStation("config_fuzz");
    CorvantaAppClass::setViewRootMaker([](CorvantaAppClass* a, System* s) -> ApplicationViewManager* {
        return new CorvantaViews(a, s);
    });
    startProgram(populate);
    baseline = fileBytes(false);
    // The program holds the configuration as read from its file, as after File > Open.
    if (!read(baseline))
        broken("the program's own file does not load");
    baseline = fileBytes(false);
}

void writeSeeds(const char* folder)
{
    std::vector<std::string> seeds;
    seeds.push_back(baseline);
    seeds.push_back(fileBytes(true));
    seeds.push_back(sealedFileBytes());
    // An object of every kind, as read back from its file.
    newConfiguration();
    {
        CountingModals modals;
        populateEveryKind(*cvCast<System>(app->getModel()));
    }
    if (!read(fileBytes(false)))
        broken("the configuration of every kind does not load");
    seeds.push_back(sealedFileBytes());
    seeds.push_back(fileBytes(false));
    seeds.push_back(fileBytes(true));
    // A new configuration with nothing defined.
    newConfiguration();
    seeds.push_back(fileBytes(false));
    writeSeedFiles(folder, "config", seeds);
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

// Reads one input into the program holding its own configuration and checks the rules.
void readOne(const std::string& bytes)
{
    const std::string before = modelBytes();
    std::size_t boxes = 0;
    bool repeated = false;
    if (read(bytes, &boxes, &repeated)) {
        // A file that loaded prints its report, can be saved again and reads back to
        // the same configuration, whether or not the read reset a part of it.
        printReport();
        const std::string saved = fileBytes(false);
        const std::string model = modelBytes();
        QCoreApplication::processEvents();
        if (!read(saved))
            broken("a file that loaded was saved to a file that does not load");
        if (const std::string again = modelBytes(); again != model) {
            // Both models beside the input, to find the record that changed.
            std::ofstream("written-first", std::ios::binary) << model;
            std::ofstream("written-again", std::ios::binary) << again;
            broken("a file that loaded does not read back equal");
        }
        // Released as the exit does (every other file), or by File > Open over it.
        static bool exitRelease = false;
        exitRelease = !exitRelease;
        if (exitRelease)
            app->releaseConfiguration();
        if (!read(baseline))
            broken("the program's own file no longer loads");
    } else if (modelBytes() != before) {
        broken("a refused file changed the configuration on screen");
    }
    if (repeated)
        broken("one read showed the same message twice");
    QCoreApplication::processEvents();
}

// Changes whole records and items of the file, with the lengths around them mended
// (the checksum is written again when the input is read resealed).
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    return StructuralMutator::mutateInPlace(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool reseal = [] {
        const char* value = std::getenv("CORVANTA_FUZZ_RESEAL");
        return !value || std::string(value) != "0";
    }();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readOne(bytes);
    // A file of today's format, its checksum written again after the change.
    if (reseal) {
        const std::string resealed = ArchiveSurgery::resealed(bytes);
        if (resealed != bytes)
            readOne(resealed);
    }
    return 0;
}
