// Controller message queue: events inserted on one thread and received on another,
// as the controller-event thread receives them.
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"

#include <benchmark/benchmark.h>

#include <thread>

static void BM_EventsAcrossThreads(benchmark::State& state)
{
    const auto count = static_cast<int>(state.range(0));
    krm_test::reset();
    for (auto _ : state) {
        std::thread receiver([count] {
            int16_t id = 0, status = 0;
            for (int i = 0; i < count; ++i)
                MciGetMessage(&id, &status, nullptr);
        });
        for (int i = 0; i < count; ++i)
            MciInsMessage(static_cast<int16_t>(1 + i % 404), nullptr);
        receiver.join();
    }
    state.SetItemsProcessed(state.iterations() * count);
    krm_test::reset();
}
BENCHMARK(BM_EventsAcrossThreads)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SetterCall(benchmark::State& state)
{
    krm_test::reset();
    int16_t status = 0;
    float value = 0.0f;
    for (auto _ : state) {
        AioSetConstant(1, value, &status);
        value += 1.0f;
    }
    state.SetItemsProcessed(state.iterations());
    krm_test::reset();
}
BENCHMARK(BM_SetterCall);
