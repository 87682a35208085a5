// Point series and unit conversions: the scope appends a block of points on
// every acquisition event and the graph reads every point on every redraw.

#include "platform/parameters/Dimension.h"
#include "platform/parameters/Range.h"
#include "platform/parameters/UnitId.h"
#include "platform/parameters/XYData.h"

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace {

// A full buffer of `capacity` points taking blocks of `block` points: the
// rolling case, which moves the kept points and copies the new ones.
void BM_XYDataAppendRolling(benchmark::State& state)
{
    const int capacity = static_cast<int>(state.range(0));
    const int block = static_cast<int>(state.range(1));
    Range x(0.0f, static_cast<float>(capacity));
    Range y(-10.0f, 10.0f);
    XYData data(x, y);
    std::vector<float> src(static_cast<size_t>(block));
    std::iota(src.begin(), src.end(), 0.0f);
    data.append(src.data(), block);
    for (auto _ : state) {
        data.append(src.data(), block);
        benchmark::DoNotOptimize(data.getY(0));
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_XYDataAppendRolling)->Args({1024, 1})->Args({1024, 400})->Args({32767, 1000});

// Reading every point as the graph does on a redraw.
void BM_XYDataReadAll(benchmark::State& state)
{
    const int capacity = static_cast<int>(state.range(0));
    Range x(0.0f, static_cast<float>(capacity));
    Range y(-1.0e6f, 1.0e6f);
    XYData data(x, y);
    std::vector<float> src(static_cast<size_t>(capacity));
    std::iota(src.begin(), src.end(), 0.0f);
    data.append(src.data(), capacity);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int i = 0; i + 1 < capacity; ++i) {
            float y1 = 0.0f, y2 = 0.0f;
            data.getValuePair(static_cast<float>(i), static_cast<float>(i + 1), &y1, &y2);
            sum += y1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * capacity);
}
BENCHMARK(BM_XYDataReadAll)->Arg(1024)->Arg(32767);

// One value from the operator's unit to another unit of the same dimension.
void BM_UnitConvert(benchmark::State& state)
{
    const DimId temperature = Dimension::find(u"Temperature");
    const UnitId from = temperature.findUnit(u"degF");
    const UnitId to = temperature.findUnit(u"K");
    double value = 70.0;
    for (auto _ : state) {
        double out = 0.0;
        from.convert(value, to, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_UnitConvert);

} // namespace
