// Handle copies against std::shared_ptr, and the data stream's string form
// against Qt's own QString serialisation, each with its reference in the same run.
#include "core/array.h"
#include "core/bindatastream.h"
#include "core/ref.h"

#include <QBuffer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

struct Payload {
    int value = 7;
};

// Each benchmark thread runs the whole function and so copies its own handle: the threaded cases
// measure parallel copies of separate objects, not contention on one count. The timed step is a
// copy and its destruction.
void RefCopy(benchmark::State& state)
{
    Ref<Payload> r(new Payload);
    for (auto _ : state) {
        Ref<Payload> c = r;
        benchmark::DoNotOptimize(c.get());
    }
}
BENCHMARK(RefCopy)->ThreadRange(1, 4);

void SharedPtrCopy(benchmark::State& state)
{
    auto r = std::make_shared<Payload>();
    for (auto _ : state) {
        std::shared_ptr<Payload> c = r;
        benchmark::DoNotOptimize(c.get());
    }
}
BENCHMARK(SharedPtrCopy)->ThreadRange(1, 4);

void IntArrayIndexing(benchmark::State& state)
{
    // This case has no reference, so it appears in the table but gets no ratio line.
    Array<int> a(4096);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < a.size(); ++i)
            sum += a[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 4096);
}
BENCHMARK(IntArrayIndexing);

// Returns 1000 copies of one word in either form. Both streams are opened on the same array before
// anything is written, and one call writes through just one of them, so the result holds a single
// format.
QByteArray words(bool own)
{
    QByteArray bytes;
    QDataStream plain(&bytes, QIODevice::WriteOnly);
    BinDataStream bin(&bytes, QIODevice::WriteOnly);
    const QString word = QString::fromUtf8("حدثنا");
    for (int i = 0; i < 1000; ++i) {
        if (own)
            bin.writeString(word);
        else
            plain << word;
    }
    return bytes;
}

void ReadStringOwnForm(benchmark::State& state)
{
    const QByteArray bytes = words(true);
    for (auto _ : state) {
        // A fresh stream per iteration starts again at the first string. Its construction is timed
        // too, spread over 1000 reads, a number that must match the loop in words().
        BinDataStream in(bytes);
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(in.readString());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ReadStringOwnForm);

void ReadStringQtForm(benchmark::State& state)
{
    const QByteArray bytes = words(false);
    for (auto _ : state) {
        QDataStream in(bytes);
        QString s;
        for (int i = 0; i < 1000; ++i) {
            in >> s;
            benchmark::DoNotOptimize(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ReadStringQtForm);

// Prints each measured case's time over its reference's, after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the times by full name, including suffixes such as "/threads:4". A name reported again
    // overwrites its earlier time. The base call still prints the normal table.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // These names must equal the registered ones exactly, thread suffix included.
        // ThreadRange(1, 4) also runs 2 threads, which get no ratio.
        const std::pair<const char*, const char*> pairs[] = {
            {"RefCopy/threads:1", "SharedPtrCopy/threads:1"},
            {"RefCopy/threads:4", "SharedPtrCopy/threads:4"},
            {"ReadStringOwnForm", "ReadStringQtForm"},
        };
        // A case left out by a filter has no entry, so its pair is skipped, and a zero reference
        // time is never divided by. Times of 3 and 6 print 0.50.
        for (const auto& p : pairs)
            if (times.count(p.first) && times.count(p.second) && times[p.second] > 0)
                std::printf("ratio %s / %s = %.2f\n", p.first, p.second, times[p.first] / times[p.second]);
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Passed in place of the default reporter, since the ratios are printed from its Finalize,
    // called once all cases have run.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
