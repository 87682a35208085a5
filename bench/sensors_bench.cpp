// The sensor database of a large lab: parsing it once, and a look-up once it is cached
// (what each input's start-up asks of it).
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/SensorDatabase.h"
#include "platform/controller/krm.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
// The database text is generated in memory, one section per sensor with two ranges each. The parse
// benchmark feeds it straight to the parser, while the look-up benchmark writes it to a temporary
// folder and goes through the controller call. Sensors are numbered from 1, so the last is named
// after the count itself, which the look-up relies on.
std::string labDatabase(int sensors)
{
    std::string text;
    for (int n = 1; n <= sensors; ++n)
        text += "[DC:Cell " + std::to_string(n) + "]\nDimension=Force\nUnit=kN\nModel=LC-100K\nSerial=LC" +
                std::to_string(n) +
                "\nDeltaK=0.0\nFineGain=1.1184\nSummingGain=0\nCoarseGain=6\nExcitation=10.0\n"
                "Range1=100 kN|100|0.0|2025-11-26|6|1.1184|11261\nRange2=50 kN|50|0.0|2025-11-26|7|1.1190|11262\n\n";
    return text;
}
} // namespace

static void BM_ParseLabDatabase(benchmark::State& state)
{
    const std::string text = labDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SensorDatabase::parse(text).size());
    // Bytes, not sensors, are counted, giving a parsing throughput comparable between the two
    // sizes.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseLabDatabase)->Arg(3000)->Arg(40000)->Unit(benchmark::kMillisecond);

static void BM_CachedSensorRecord(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "cv-sensors-bench";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(dir / "sensors.ini", std::ios::binary) << labDatabase(static_cast<int>(state.range(0)));
    krm_test::setDataDir(dir);
    krm_test::reset();
    std::vector<unsigned char> record(KRM_SENSOR_RECORD_SIZE);
    // The last sensor of the file: the look-up walks them all.
    const std::string name = "Cell " + std::to_string(state.range(0));
    // Widening character by character is enough because the name is plain ASCII.
    const std::u16string last(name.begin(), name.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(SnGetSensor(0, record.data(), last.c_str(), u"50 kN"));
    // The folder override is dropped before the folder is deleted, so later benchmarks in the
    // process are not left pointing at a missing one.
    krm_test::setDataDir(std::nullopt);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CachedSensorRecord)->Arg(40000)->Unit(benchmark::kMicrosecond);
