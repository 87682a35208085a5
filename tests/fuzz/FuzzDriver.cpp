// A plain driver for the fuzz targets of the program (the configuration readers and the
// operator's session), built with the normal test build (no clang, no libFuzzer): it
// runs files through a target's LLVMFuzzerTestOneInput.
//
//   model_fuzz_driver <folder or file>...            each file once (the regression seeds, CTest)
//   model_fuzz_driver -max_total_time=S [-seed=N] [-write_seeds=F] <folder>...
//                                                    S seconds of structural changes to the files
//
// With a time, each run takes a file of the folders (or one that a run changed and
// that loaded), changes it with the target's LLVMFuzzerCustomMutator (a bit flipped for a
// target without one) and reads it.
// The input of each run is written to last-input first: a run that breaks a rule (the
// target aborts) or crashes leaves it behind. At the end it prints runs, runs a second
// and how many changed files loaded.
// Built with LeakSanitizer and run with CORVANTA_FUZZ_LEAK_EACH=N, it looks for leaks
// after every N runs and, when more is leaked than before, writes the inputs of those
// N runs to leak-<run>-<i>: a leak reported only at exit does not say which of
// thousands of inputs made it. What is leaked before the first file is read is the
// baseline (the libraries' own); a leak that needs one run after another is found
// all the same.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target's own mutator, when it has one (the stateful target has none: its inputs
// are changed a byte at a time).
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) __attribute__((weak));

// LeakSanitizer's check on demand; absent (null) in a build without it.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace {
std::minstd_rand byteRandom(1);
}

// libFuzzer's byte-level change, for the mutator's fallback: one byte changed.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize)
{
    if (size == 0 || maxSize == 0)
        return size;
    data[byteRandom() % size] ^= static_cast<std::uint8_t>(1u << (byteRandom() % 8));
    return size;
}

namespace {

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every how many runs leaks are looked for (0: only at exit).
const long leakCheckEvery = [] {
    const char* value = std::getenv("CORVANTA_FUZZ_LEAK_EACH");
    return value && __lsan_do_recoverable_leak_check != nullptr ? std::max(0L, std::atol(value)) : 0L;
}();
// The inputs since the last check, written out when it finds more leaked bytes.
std::vector<std::string> sinceCheck;
// Bytes leaked at the last check: a leak stays leaked and is reported again by every
// later check (with what the system libraries leak once), so only growth is news.
unsigned long leakedBefore = 0;

// LeakSanitizer's check, its report kept apart: the bytes it finds leaked in all.
unsigned long leakedNow(std::string& report)
{
    std::fflush(stderr);
    char name[] = "/tmp/leak-check-XXXXXX";
    const int file = mkstemp(name);
    if (file < 0)
        return 0;
    const int saved = dup(2);
    dup2(file, 2);
    __lsan_do_recoverable_leak_check();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(file);
    report = readAll(name);
    std::remove(name);
    unsigned long bytes = 0;
    const std::string mark = "SUMMARY: AddressSanitizer: ";
    const std::size_t at = report.find(mark);
    if (at != std::string::npos)
        bytes = std::strtoul(report.c_str() + at + mark.size(), nullptr, 10);
    return bytes;
}

void run(const std::string& bytes, long number)
{
    writeFile("last-input", bytes);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (leakCheckEvery <= 0)
        return;
    sinceCheck.push_back(bytes);
    if (static_cast<long>(sinceCheck.size()) < leakCheckEvery)
        return;
    std::string report;
    const unsigned long leaked = leakedNow(report);
    if (leaked > leakedBefore) {
        for (std::size_t i = 0; i < sinceCheck.size(); ++i)
            writeFile("leak-" + std::to_string(number) + "-" + std::to_string(i), sinceCheck[i]);
        std::fprintf(stderr, "%s\n%lu more bytes leaked in the %zu runs up to run %ld: their inputs are in leak-%ld-*\n",
                     report.c_str(), leaked - leakedBefore, sinceCheck.size(), number, number);
    }
    leakedBefore = std::max(leakedBefore, leaked);
    sinceCheck.clear();
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    unsigned seed = 1;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-max_total_time=", 0) == 0)
            seconds = std::atof(arg.c_str() + 16);
        else if (arg.rfind("-seed=", 0) == 0)
            seed = static_cast<unsigned>(std::strtoul(arg.c_str() + 6, nullptr, 10));
        else if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
        } else
            files.emplace_back(arg);
    }
    int fakeArgc = 1;
    char** fakeArgv = argv;
    LLVMFuzzerInitialize(&fakeArgc, &fakeArgv);
    // What is leaked before any file is read (the libraries' own) is the baseline.
    if (leakCheckEvery > 0) {
        std::string report;
        leakedBefore = leakedNow(report);
    }
    std::vector<std::string> corpus;
    for (const auto& file : files) {
        corpus.push_back(readAll(file));
        std::fprintf(stderr, "reading %s\n", file.string().c_str());
        run(corpus.back(), -static_cast<long>(corpus.size()));
    }
    std::fprintf(stderr, "%zu files read once\n", corpus.size());
    if (seconds <= 0 || corpus.empty())
        return 0;
    std::minstd_rand random(seed);
    byteRandom.seed(seed);
    const auto start = std::chrono::steady_clock::now();
    long runs = 0;
    double elapsed = 0;
    for (; elapsed < seconds; ++runs) {
        std::string bytes = corpus[random() % corpus.size()];
        const std::size_t maxSize = bytes.size() + 4096;
        bytes.resize(maxSize);
        auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
        const std::size_t size =
            LLVMFuzzerCustomMutator
                ? LLVMFuzzerCustomMutator(data, bytes.size() - 4096, maxSize, static_cast<unsigned>(random()))
                : LLVMFuzzerMutate(data, bytes.size() - 4096, maxSize);
        bytes.resize(size);
        run(bytes, runs);
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (runs % 500 == 0)
            std::fprintf(stderr, "#%ld runs, %.1f s, %.1f runs/s\n", runs, elapsed, runs / (elapsed > 0 ? elapsed : 1));
    }
    std::fprintf(stderr, "done: %ld runs in %.1f s, %.1f runs/s\n", runs, elapsed, runs / elapsed);
    return 0;
}
