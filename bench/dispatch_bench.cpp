// Controller events from the controller's side to their callback on the GUI thread:
// the latency of one event (the reported time; median and 99th percentile as
// counters) and the sustained rate of a burst. A thread of its own stands for the
// controller: started before the timing, it queues each event in the controller
// message queue when asked; the event thread receives it and posts it to the GUI
// thread, whose message loop (waiting, as the program's does) calls the dispatcher.
#include "core/objects/KRMObject.h"
#include "core/objects/KRMSysObject.h"
#include "core/system/SystemDispatch.h"
#include "platform/controller/ControllerTesting.h"
#include "platform/controller/krm.h"

#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The controller's side: sends the events asked for, each stamped as it is queued.
class Controller
{
public:
    Controller() : thread_([this] { run(); }) {}
    ~Controller()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void send(int count)
    {
        {
            std::lock_guard lock(mutex_);
            pending_ += count;
        }
        wake_.notify_one();
    }
    Clock::time_point lastSent() const { return Clock::time_point(Clock::duration(lastSent_.load())); }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stop_ || pending_ > 0; });
            if (stop_)
                return;
            const int count = pending_;
            pending_ = 0;
            lock.unlock();
            for (int i = 0; i < count; ++i) {
                lastSent_.store(Clock::now().time_since_epoch().count());
                MciInsMessage(19, nullptr);
            }
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    int pending_ = 0;
    bool stop_ = false;
    std::atomic<Clock::rep> lastSent_{0};
    std::thread thread_;
};

// The subscriber on the GUI thread: counts the events and ends the loop waiting for
// them once the expected number came.
struct Sink : KRMSysObject
{
    int received = 0;
    int expected = 0;
    Clock::time_point last;
    QEventLoop* loop = nullptr;
    int onEvent(int)
    {
        last = Clock::now();
        if (++received >= expected && loop)
            loop->quit();
        return 1;
    }
    // Runs the GUI thread's message loop until `count` events in all came or the
    // limit passed; false when they did not come.
    bool waitFor(int count)
    {
        expected = count;
        if (received >= expected)
            return true;
        QEventLoop wait;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
        limit.start(10000);
        loop = &wait;
        wait.exec();
        loop = nullptr;
        return received >= expected;
    }
};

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
    Controller controller;
};

} // namespace

static void BM_EventLatency(benchmark::State& state)
{
    Setup setup;
    std::vector<double> latencies;
    int expected = 0;
    for (auto _ : state) {
        setup.controller.send(1);
        if (!setup.sink.waitFor(++expected)) {
            state.SkipWithError("the event did not reach its callback");
            return;
        }
        const std::chrono::duration<double> latency = setup.sink.last - setup.controller.lastSent();
        state.SetIterationTime(latency.count());
        latencies.push_back(latency.count() * 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_us"] = latencies[latencies.size() / 2];
        state.counters["p99_us"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
}
BENCHMARK(BM_EventLatency)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_SustainedEvents(benchmark::State& state)
{
    Setup setup;
    const auto count = static_cast<int>(state.range(0));
    int expected = 0;
    for (auto _ : state) {
        setup.controller.send(count);
        expected += count;
        if (!setup.sink.waitFor(expected)) {
            state.SkipWithError("not every event reached its callback");
            break;
        }
    }
    // Only the events that reached their callback count.
    state.SetItemsProcessed(static_cast<int64_t>(setup.sink.received));
}
BENCHMARK(BM_SustainedEvents)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
