// Parameter library: the cost of firing callback lists (setup changes, system states,
// the event dispatcher's 406 lists) and of a name look-up in a GenList.
#include "platform/parameters/CallbackList.h"
#include "platform/parameters/GenList.h"
#include "platform/parameters/MStatus.h"
#include "platform/parameters/Parameter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The three benchmarks here do their setup before the timed loop, so list building and name
// formatting stay out of the figures. The subscriber vectors get their full size at construction
// because the callback lists are handed element addresses, which a later reallocation would
// invalidate. Handlers do almost nothing, leaving the cost of the firing itself to dominate.
struct Subscriber
{
    long sum = 0;
    int onChange(Parameter&, MStatus*)
    {
        ++sum;
        return 1;
    }
    int onEvent(int id)
    {
        sum += id;
        return 1;
    }
};

// Both handler arguments go unused, so a null status can be passed to fire.
void BM_FireSetupChangeList(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<Subscriber> subs(n);
    CallbackList<Parameter&, MStatus*> list;
    for (auto& s : subs)
        list.add(&s, &Subscriber::onChange);
    Parameter p;
    for (auto _ : state)
        list.fire(p, nullptr);
    benchmark::DoNotOptimize(subs.front().sum);
    // Items are subscribers, not fires: with 1000 subscribers one iteration counts as 1000 items,
    // which makes the rates of different list lengths comparable.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FireSetupChangeList)->Arg(1)->Arg(10)->Arg(1000);

void BM_FireEventList(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<Subscriber> subs(n);
    CallbackList<int> list;
    for (auto& s : subs)
        list.add(&s, &Subscriber::onEvent);
    for (auto _ : state)
        list.fire(42);
    benchmark::DoNotOptimize(subs.front().sum);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FireEventList)->Arg(0)->Arg(1)->Arg(10)->Arg(1000);

// The argument selects the comparison: 1 is case-sensitive, 0 is not.
void BM_GenListNameLookup(benchmark::State& state)
{
    const bool caseSensitive = state.range(0) != 0;
    GenList list;
    list.setCaseSensitive(caseSensitive ? 1 : 0);
    std::vector<std::unique_ptr<VObject>> objects;
    for (int i = 0; i < 1000; ++i) {
        objects.push_back(std::make_unique<VObject>());
        list.addItem(Text::format(Text(u"Input Signal %d"), static_cast<long>(i + 1)), objects.back().get());
    }
    // The worst case: the last item, and a name that is absent.
    Text last(u"Input Signal 1000");
    // Differs from the last item only in its final digit and has the same length, so neither the
    // length nor the first characters tell the two apart.
    Text absent(u"Input Signal 1001");
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.getIndexOfName(last));
        benchmark::DoNotOptimize(list.getIndexOfName(absent));
    }
    // Each iteration does two look-ups, one found and one absent, so the reported rate is an
    // average over both.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
    state.SetLabel(caseSensitive ? "case-sensitive, 2 look-ups" : "case-insensitive, 2 look-ups");
}
BENCHMARK(BM_GenListNameLookup)->Arg(1)->Arg(0);

} // namespace
