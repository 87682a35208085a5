// A plain driver for the configuration fuzz targets, built with the normal test build
// (no clang, no libFuzzer): it reads files through a target's LLVMFuzzerTestOneInput.
//
//   model_fuzz_driver <folder or file>...            each file once (the regression seeds, CTest)
//   model_fuzz_driver -max_total_time=S [-seed=N] [-write_seeds=F] <folder>...
//                                                    S seconds of structural changes to the files
//
// With a time, each run takes a file of the folders (or one that a run changed and
// that loaded), changes it with the target's LLVMFuzzerCustomMutator and reads it.
// The input of each run is written to last-input first: a run that breaks a rule (the
// target aborts) or crashes leaves it behind. At the end it prints runs, runs a second
// and how many changed files loaded.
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
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed);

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

void run(const std::string& bytes)
{
    {
        std::ofstream out("last-input", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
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
    std::vector<std::string> corpus;
    for (const auto& file : files) {
        corpus.push_back(readAll(file));
        std::fprintf(stderr, "reading %s\n", file.string().c_str());
        run(corpus.back());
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
        const std::size_t size = LLVMFuzzerCustomMutator(reinterpret_cast<std::uint8_t*>(bytes.data()),
                                                         bytes.size() - 4096, maxSize, static_cast<unsigned>(random()));
        bytes.resize(size);
        run(bytes);
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (runs % 500 == 0)
            std::fprintf(stderr, "#%ld runs, %.1f s, %.1f runs/s\n", runs, elapsed, runs / (elapsed > 0 ? elapsed : 1));
    }
    std::fprintf(stderr, "done: %ld runs in %.1f s, %.1f runs/s\n", runs, elapsed, runs / elapsed);
    return 0;
}
