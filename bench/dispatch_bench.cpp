// Controller events from the controller's side to their callback on the GUI thread:
// the latency of one event (median and 99th percentile, reported as counters) and the
// sustained rate of a burst. The event is queued in the controller message queue from
// a thread of its own, as the controller does; the event thread receives it and posts
// it to the GUI thread, whose message loop calls the dispatcher.
#include "core/objects/KRMObject.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Sink : KRMSysObject
{
    std::atomic<int> received{0};
    Clock::time_point last;
    int onEvent(int)
    {
        last = Clock::now();
        received.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
};

// Runs the GUI thread's loop until the sink has seen `count` events.
void pumpUntil(const Sink& sink, int count)
{
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (sink.received.load(std::memory_order_relaxed) < count && Clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

struct Setup
{
    Setup()
    {
        krm_test::reset();
        KRMObject::programRunMode = KRMObject::ControllerDefSim;
        dispatch.addEventCallback(19, SystemDispatch::EventCB(&sink, &Sink::onEvent));
        dispatch.startEventThread();
    }
    ~Setup()
    {
        dispatch.stopEventThread();
        krm_test::reset();
    }
    Sink sink;
    SystemDispatch dispatch;
};

} // namespace

static void BM_EventLatency(benchmark::State& state)
{
    Setup setup;
    std::vector<double> latencies;
    int expected = 0;
    for (auto _ : state) {
        const auto sent = Clock::now();
        std::thread controller([] { MciInsMessage(19, nullptr); });
        ++expected;
        pumpUntil(setup.sink, expected);
        latencies.push_back(std::chrono::duration<double, std::micro>(setup.sink.last - sent).count());
        controller.join();
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
}
BENCHMARK(BM_EventLatency)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

static void BM_SustainedEvents(benchmark::State& state)
{
    Setup setup;
    const auto count = static_cast<int>(state.range(0));
    int expected = 0;
    for (auto _ : state) {
        std::thread controller([count] {
            for (int i = 0; i < count; ++i)
                MciInsMessage(19, nullptr);
        });
        expected += count;
        pumpUntil(setup.sink, expected);
        controller.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(expected));
}
BENCHMARK(BM_SustainedEvents)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
