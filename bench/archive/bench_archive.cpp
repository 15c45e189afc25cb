// Storing and extracting a 50 MB tree, beside tar czf / tar xzf of the same tree
// in the same run (both use zlib at its default level).
#include "storage/archive/archivetree.h"
#include "storage/archive/rxzip.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Tree {
    QTemporaryDir dir;
    qint64 bytes = 0;
    QString src() const { return dir.filePath("src"); }
    QString archive() const { return dir.filePath("tree.rxz"); }
    QString tarball() const { return dir.filePath("tree.tar.gz"); }

    // 10 folders of 25 files of 200 KB: mostly text, a fifth incompressible.
    Tree()
    {
        static const char* words[] = {"حدثنا ", "أخبرنا ", "عن ", "قال ", "رسول ", "الله ", "صلى ", "عليه ",
                                      "وسلم ", "باب ", "كتاب ", "\n"};
        quint32 seed = 12345;
        auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int d = 0; d < 10; ++d) {
            const QString folder = QStringLiteral("%1/مجلد %2").arg(src()).arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < 25; ++f) {
                QByteArray content;
                content.reserve(200 * 1024 + 16);
                const bool binary = f % 5 == 4;
                while (content.size() < 200 * 1024) {
                    if (binary)
                        content += char(next());
                    else
                        content += words[next() % 12];
                }
                content.truncate(200 * 1024);
                QFile out(QStringLiteral("%1/%2.txt").arg(folder).arg(f));
                out.open(QIODevice::WriteOnly);
                out.write(content);
                bytes += content.size();
            }
        }
    }
};

Tree& tree()
{
    static Tree t;
    return t;
}

double rxzipStoreSeconds = 0;
double rxzipExtractSeconds = 0;

// Wall-clock rate: tar's work happens in a child process, outside this one's CPU time.
void setRate(benchmark::State& state, double seconds)
{
    state.counters["MB/s"] = double(tree().bytes) / 1e6 / seconds;
}

bool runTar(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("tar"), args) == 0;
}

void BM_RXZipStore(benchmark::State& state)
{
    Tree& t = tree();
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        if (!rxzip::createFromDir(t.archive(), t.src()))
            state.SkipWithError("store failed");
        ns += timer.nsecsElapsed();
    }
    rxzipStoreSeconds = ns / 1e9 / state.iterations();
    setRate(state, rxzipStoreSeconds);
    state.counters["ratio"] = double(QFileInfo(t.archive()).size()) / t.bytes;
}

void BM_TarCzf(benchmark::State& state)
{
    Tree& t = tree();
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        timer.start();
        if (!runTar({"czf", t.tarball(), "-C", t.src(), "."}))
            state.SkipWithError("tar czf failed");
        ns += timer.nsecsElapsed();
    }
    const double seconds = ns / 1e9 / state.iterations();
    setRate(state, seconds);
    state.counters["ratio"] = double(QFileInfo(t.tarball()).size()) / t.bytes;
    if (rxzipStoreSeconds > 0)
        state.counters["rxzip_speed_vs_tar"] = seconds / rxzipStoreSeconds;
}

void BM_RXZipExtract(benchmark::State& state)
{
    Tree& t = tree();
    if (!QFileInfo::exists(t.archive()))
        rxzip::createFromDir(t.archive(), t.src());
    RXZip zip;
    if (!zip.open(t.archive())) {
        state.SkipWithError("open failed");
        return;
    }
    const QString out = t.dir.filePath("out-rxzip");
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
        timer.start();
        if (!zip.extractAll(out))
            state.SkipWithError("extract failed");
        ns += timer.nsecsElapsed();
    }
    rxzipExtractSeconds = ns / 1e9 / state.iterations();
    setRate(state, rxzipExtractSeconds);
}

void BM_TarXzf(benchmark::State& state)
{
    Tree& t = tree();
    if (!QFileInfo::exists(t.tarball()))
        runTar({"czf", t.tarball(), "-C", t.src(), "."});
    const QString out = t.dir.filePath("out-tar");
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        state.ResumeTiming();
        timer.start();
        if (!runTar({"xzf", t.tarball(), "-C", out}))
            state.SkipWithError("tar xzf failed");
        ns += timer.nsecsElapsed();
    }
    const double seconds = ns / 1e9 / state.iterations();
    setRate(state, seconds);
    if (rxzipExtractSeconds > 0)
        state.counters["rxzip_speed_vs_tar"] = seconds / rxzipExtractSeconds;
}

} // namespace

BENCHMARK(BM_RXZipStore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TarCzf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RXZipExtract)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_TarXzf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
