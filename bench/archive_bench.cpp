// Writing and reading an archive of 10,000, 20,000 and 40,000 small objects (the
// argument), a fifth of the object items being references to objects written before;
// the reader releases what it made while its stream is still open, as a reader that
// keeps none of it does. Reported per archive, and as objects per second.
//
// Reading with the stream holding its links (as File > Open reads a configuration):
// each object asks for a link to the object it names, and either the whole stream is
// accepted (the links are made) or its objects are released while their links still
// wait (a refused file), each one going taking its own links with it. Objects per
// second stay level from 2,000 to 8,000 objects when a going finds its links by its
// own address rather than among all the links that wait.
#include "platform/winkit/VArchiver.h"
#include "platform/winkit/VObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A small model-like object: a version, a 16-bit field, a float field and a link.
class BenchItem : public VObject
{
    CV_CLASS(BenchItem)
public:
    long status = 0;
    double value = 0.0;
    VObject* link = nullptr;

    void putTo(VArchiver& a) override
    {
        a.putLong(1);
        a.putLong(status);
        a.putDouble(value);
        a.putObject(link);
    }
    void getFrom(VArchiver& a) override
    {
        if (a.getLong() != 1) {
            a.refuseVersion(classInfo());
            return;
        }
        status = a.getLong();
        value = a.getDouble();
        link = a.getObject();
    }
};

CV_REGISTER(BenchItem, VObject)

// A BenchItem that, as it is read, asks for a link to the object it names: made once
// the stream is accepted.
class BenchLinkedItem : public BenchItem
{
    CV_CLASS(BenchLinkedItem)
public:
    long linksMade = 0;

    void getFrom(VArchiver& a) override
    {
        BenchItem::getFrom(a);
        VArchiver::linkWhenAccepted(this, link, [this] { ++linksMade; });
    }
};

CV_REGISTER(BenchLinkedItem, BenchItem)

struct Model
{
    int objectCount;
    std::vector<std::unique_ptr<BenchItem>> items;
    // The order of the top-level object items: every fifth is an object already written.
    std::vector<BenchItem*> sequence;

    explicit Model(int count, bool linked = false) : objectCount(count)
    {
        for (int i = 0; i < objectCount; ++i) {
            auto item = linked ? std::make_unique<BenchLinkedItem>() : std::make_unique<BenchItem>();
            item->status = i;
            item->value = i * 0.25;
            // Each names the one before it.
            if (linked && i > 0)
                item->link = items.back().get();
            items.push_back(std::move(item));
        }
        int next = 0;
        for (int i = 0; next < objectCount; ++i) {
            if (i % 5 == 4 && next > 0)
                sequence.push_back(items[static_cast<std::size_t>((i * 7919) % next)].get());
            else
                sequence.push_back(items[static_cast<std::size_t>(next++)].get());
        }
    }

    std::string write() const
    {
        VArchiver a;
        a.openBufferForWrite();
        a.putLong(static_cast<long>(sequence.size()));
        for (BenchItem* item : sequence)
            a.putObject(item);
        return a.buffer();
    }
};

void readAll(const std::string& bytes)
{
    VArchiver a;
    a.openBufferForRead(bytes);
    long n = a.getCount();
    for (long i = 0; i < n && a.ok(); ++i)
        benchmark::DoNotOptimize(a.getObject());
    for (VObject* o : a.createdObjects())
        delete o;
}

void BM_ArchiveWrite(benchmark::State& state)
{
    Model model(static_cast<int>(state.range(0)));
    const int objectCount = model.objectCount;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out = model.write();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
    state.counters["bytes_per_object"] = static_cast<double>(bytes) / objectCount;
    state.counters["reference_share"] =
        static_cast<double>(model.sequence.size() - objectCount) / static_cast<double>(model.sequence.size());
}

void BM_ArchiveRead(benchmark::State& state)
{
    Model model(static_cast<int>(state.range(0)));
    const int objectCount = model.objectCount;
    const std::string bytes = model.write();
    for (auto _ : state)
        readAll(bytes);
    state.SetItemsProcessed(state.iterations() * objectCount);
    state.counters["bytes_per_object"] = static_cast<double>(bytes.size()) / objectCount;
}

BENCHMARK(BM_ArchiveWrite)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveRead)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Argument 2: 0 the stream is accepted and its links made, then its objects released;
// 1 its objects are released while their links wait, and none is made.
void BM_ArchiveReadHoldingLinks(benchmark::State& state)
{
    Model model(static_cast<int>(state.range(0)), true);
    const int objectCount = model.objectCount;
    const bool released = state.range(1) != 0;
    const std::string bytes = model.write();
    long made = 0;
    for (auto _ : state) {
        VArchiver a;
        a.openBufferForRead(bytes);
        a.holdLinks();
        const long n = a.getCount();
        for (long i = 0; i < n && a.ok(); ++i)
            a.getObject();
        made = 0;
        if (!released) {
            a.acceptLinks();
            for (VObject* o : a.createdObjects())
                made += o ? static_cast<BenchLinkedItem*>(o)->linksMade : 0;
        }
        for (VObject* o : a.createdObjects())
            delete o;
        if (!a.ok() || a.linksWaiting() != 0) {
            state.SkipWithError("the archive did not read, or links were left waiting");
            return;
        }
    }
    if (made != (released ? 0 : objectCount)) {
        state.SkipWithError(released ? "a link of a released object was made" : "a link was not made");
        return;
    }
    state.SetItemsProcessed(state.iterations() * objectCount);
}
BENCHMARK(BM_ArchiveReadHoldingLinks)
    ->ArgsProduct({{2000, 4000, 8000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
