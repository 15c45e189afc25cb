// Storing and extracting trees with zvn-tool against tar czf / tar xzf of the same
// trees, process against process, each paying its own start (both use zlib's
// default level; tar runs gzip beside itself). Two trees: 783 small text files
// (about 12 MB, the shape of an update package) and 250 files of 200 KB (50 MB,
// a fifth incompressible).
#include "ratiolines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Tree picks from this table with next() % 12, so that divisor has to follow the number of
// entries. Each word brings its own trailing space, and the newline is one entry of the twelve, so
// about one pick in twelve ends a line.
const char* kWords[] = {"حدثنا ", "أخبرنا ", "عن ",   "قال ", "رسول ", "الله ",
                        "صلى ",   "عليه ",   "وسلم ", "باب ", "كتاب ", "\n"};

// A source tree on disk together with the archives made from it. Everything lives under one
// temporary directory, which QTemporaryDir deletes when the object is destroyed, here at program
// exit.
struct Tree {
    QTemporaryDir dir;
    qint64 bytes = 0;
    int files = 0;
    QString src() const { return dir.filePath("src"); }
    QString archive() const { return dir.filePath("tree.rxz"); }
    QString tarball() const { return dir.filePath("tree.tar.gz"); }

    // Fills src() with folders * perFolder files and counts their bytes and number for the report.
    // The seed is fixed, so each run of the program packs the same contents.
    Tree(int folders, int perFolder, int minSize, int maxSize, bool someBinary)
    {
        quint32 seed = 12345;
        // A linear congruential generator: the quint32 arithmetic wraps modulo 2^32 by design, and
        // the shift drops the low bits, which are the least random ones.
        auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int d = 0; d < folders; ++d) {
            const QString folder = QStringLiteral("%1/مجلد %2").arg(src()).arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < perFolder; ++f) {
                // The + 1 makes maxSize reachable. With equal bounds the divisor is 1, the
                // remainder 0 and the size exact, as for the 204800-byte files of largeFiles().
                const int size = minSize + int(next() % quint32(maxSize - minSize + 1));
                // One file in five: with 25 files per folder these are f = 4, 9, 14, 19 and 24, so
                // 50 of the 250 large files are pseudo-random bytes.
                const bool binary = someBinary && f % 5 == 4;
                QByteArray content;
                content.reserve(size + 16);
                while (content.size() < size)
                    content += binary ? QByteArray(1, char(next())) : QByteArray(kWords[next() % 12]);
                // The last word may overshoot by a few bytes, which the 16 spare bytes reserved
                // above absorb. The cut is by bytes, so a file can end inside a UTF-8 character.
                content.truncate(size);
                QFile out(QStringLiteral("%1/%2.txt").arg(folder).arg(f));
                out.open(QIODevice::WriteOnly);
                out.write(content);
                bytes += content.size();
                ++files;
            }
        }
    }
};

Tree& smallFiles()
{
    // Built on first use, so choosing other cases with a benchmark filter avoids writing this
    // tree. 27 * 29 gives the 783 files.
    static Tree t(27, 29, 2000, 28000, false);
    return t;
}

Tree& largeFiles()
{
    static Tree t(10, 25, 200 * 1024, 200 * 1024, true);
    return t;
}

// True only when the program started, ended within ten minutes, did not crash and returned 0. Its
// error output goes straight to the console.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool zvnTool(const QStringList& args)
{
    return run(QStringLiteral(ZVN_TOOL_EXE), args);
}

enum class Side { Rxzip, Tar };
enum class Work { Store, Extract };

// Runs one side of one kind of work and files the mean seconds under a key that both sides share.
// Extraction first needs an archive: storing with tar removes tree.rxz as well, so a later rxzip
// extraction makes it again, outside the timed loop.
void BM_Tree(benchmark::State& state, Tree& (*tree)(), const char* name, Side side, Work work)
{
    Tree& t = tree();
    if (work == Work::Extract) {
        // The archive of the tree, made once.
        if (side == Side::Rxzip && !QFileInfo::exists(t.archive()))
            zvnTool({"rxzip", "create", t.archive(), t.src()});
        if (side == Side::Tar && !QFileInfo::exists(t.tarball()))
            run("tar", {"czf", t.tarball(), "-C", t.src(), "."});
    }
    const QString out = t.dir.filePath(side == Side::Rxzip ? "out-rxzip" : "out-tar");
    QElapsedTimer timer;
    qint64 ns = 0;
    for (auto _ : state) {
        // Clearing the previous output is not part of either tool's work. The empty directory must
        // exist again before the timer resumes, since tar's -C changes into it.
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        if (work == Work::Store) {
            QFile::remove(t.archive());
            QFile::remove(t.tarball());
        }
        state.ResumeTiming();
        // A second clock beside the benchmark's own, because the ratio table needs the mean time
        // inside this function. It covers the child process from start to exit.
        timer.start();
        bool ok;
        if (side == Side::Rxzip)
            ok = work == Work::Store ? zvnTool({"rxzip", "create", t.archive(), t.src()})
                                     : zvnTool({"rxzip", "extract", t.archive(), out});
        else
            ok = work == Work::Store ? run("tar", {"czf", t.tarball(), "-C", t.src(), "."})
                                     : run("tar", {"xzf", t.tarball(), "-C", out});
        ns += timer.nsecsElapsed();
        if (!ok)
            state.SkipWithError("the command failed");
    }
    const double seconds = ns / 1e9 / double(state.iterations());
    // Uncompressed bytes in units of 10^6, for both directions: 51.2 MB handled in 2 s shows as
    // 25.6.
    state.counters["MB/s"] = double(t.bytes) / 1e6 / seconds;
    state.counters["files"] = t.files;
    // The two sides meet in one entry only if their name strings are identical, for example "store
    // 783 small files".
    const std::string key = std::string(work == Work::Store ? "store " : "extract ") + name;
    (side == Side::Rxzip ? benchratio::pairs()[key].ours : benchratio::pairs()[key].reference) = seconds;
}

// Real time is what counts here, as the work happens in child processes and hardly shows in this
// process's CPU time. The fixed 5 iterations bound the cost of the slow cases.
#define TREE_BENCH(label, tree, name, side, work)                                                                      \
    BENCHMARK_CAPTURE(BM_Tree, label, tree, name, side, work)                                                          \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(5)                                                                                                \
        ->UseRealTime()

TREE_BENCH(small_store_rxzip, smallFiles, "783 small files", Side::Rxzip, Work::Store);
TREE_BENCH(small_store_tar, smallFiles, "783 small files", Side::Tar, Work::Store);
TREE_BENCH(small_extract_rxzip, smallFiles, "783 small files", Side::Rxzip, Work::Extract);
TREE_BENCH(small_extract_tar, smallFiles, "783 small files", Side::Tar, Work::Extract);
TREE_BENCH(large_store_rxzip, largeFiles, "250 files of 200 KB", Side::Rxzip, Work::Store);
TREE_BENCH(large_store_tar, largeFiles, "250 files of 200 KB", Side::Tar, Work::Store);
TREE_BENCH(large_extract_rxzip, largeFiles, "250 files of 200 KB", Side::Rxzip, Work::Extract);
TREE_BENCH(large_extract_tar, largeFiles, "250 files of 200 KB", Side::Tar, Work::Extract);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The pairs are filled while the cases run, so this has to follow them. They hold seconds,
    // hence the factor 1e3 for ms.
    benchratio::print("zvn-tool rxzip", "tar", 1e3, "ms");
    benchmark::Shutdown();
    return 0;
}
