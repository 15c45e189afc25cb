// The viewer's start-up on scaled corpora, each start in a process of its own
// so its peak memory is its own: the first start (derived files built from the
// database) and the warm start (derived files reused), one line each per
// corpus, with the wall time of every step in milliseconds as counters.
// Each first start runs on a fresh copy of the data folder, synced to disk
// first, with `durable_ms` what was left of the enciphered database's sync
// when the steps were done.
// Beside it, what any first start must at least do: one pass of stock SQLite
// over the text rows it derives its files from (`x_scan` is start / scan).
//
// Beside them the reader's measure ("Reader/first", "Reader/warm"): ZVNC
// launched from a program folder of the stage's programs on an X display of
// the benchmark's own (Xvfb, openbox), to the main window answering a
// _NET_WM_PING, with the viewer's peak memory when it answers and ten seconds
// later, its resident memory then, the time from its window's close to its
// end, and the machine's 1-minute load. Its first start runs on data copied
// just before, not synced, as a reader meets it right after an install; once
// closed ten seconds after its answer, and once more ("Reader/first-idle") on
// a fresh copy when its background work is done, with its resident memory then. ZVN_BENCH_STARTUP_MEASURES
// ("steps", "reader", "search"; "steps,reader" by default) picks them.
//
// ZVN_BENCH_STARTUP_DATA: data folders (6.bin plain, 1.bin, collections/),
// separated by ':', e.g. written by `zvn_ftsdata --scale 100000 DIR` with the
// shaper archive 1.bin copied in. Without it a folder of 10000 texts is
// generated. ZVN_BENCH_STARTUP_WARM_RUNS: warm starts to average (3).
//
// The measure "search" ("Search/<query>/<corpus>"): later starts of the viewer
// (its start-up sequence and real windows in a child of this program, on the
// same X display), each typing one query into the first panel and pressing
// Return as soon as the main window's event loop runs. Per query one line: the
// time Return's handler takes on the window's thread, the time until the
// results show, the longest stall of the window's thread from its answer to
// the results besides the query's own (gaps between the ticks of a 5 ms
// timer), and whether the rows are those of the same search once every loading
// job is done; beside it, as a reader feels it, the longest wait of a
// _NET_WM_PING that this program sends the window every 10 ms, from Return to
// the painted result, for the first search and for the same search repeated. ZVN_BENCH_STARTUP_SEARCHES: "kind:query" separated by ';'
// (kind "text" or "chains"); ZVN_BENCH_STARTUP_SEARCH_RUNS: starts per query (3);
// ZVN_BENCH_STARTUP_SEARCH_WORK: a working folder kept (ZVN_BENCH_STARTUP_KEEP)
// by an earlier run, its first start skipped; ZVN_BENCH_STARTUP_STALL_STACKS:
// the window thread's stacks during its stalls, printed by each start.
#include "firstsearch.h"
#include "readerstart.h"
#include "startuprun.h"
#include "windowpinger.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include <unistd.h>

namespace {

QString selfPath()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString programFolder()
{
    return QFileInfo(selfPath()).absolutePath();
}

bool copyTree(const QString& from, const QString& to)
{
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), from, to});
    return cp.waitForFinished(-1) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
}

// Puts the copied files on disk, so that a first start measures itself and not
// the write-back of the copy (a real first start finds its data installed).
bool syncTree(const QString& root)
{
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly) || ::fsync(f.handle()) != 0)
            return false;
    }
    return true;
}

// One corpus: its source folder and the working copy that its first start fills.
struct Corpus {
    QString source;
    std::unique_ptr<QTemporaryDir> work;
    double scanMs = -1;
    bool warmReady = false;
};

std::map<std::string, Corpus>& corpora()
{
    static std::map<std::string, Corpus> c;
    return c;
}

// One pass over the text rows with stock SQLite on the plain database.
double scanTexts(const QString& db)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(db).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return -1;
    }
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    qint64 bytes = 0;
    if (sqlite3_prepare_v2(h,
                           "select textNumber, tokenizedWords, headWords, clearedText, ctHeadWords, subtokens "
                           "from dtXmlText order by textNumber",
                           -1, &st, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 1; c < 6; ++c)
                bytes += sqlite3_column_bytes(st, c);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    benchmark::DoNotOptimize(bytes);
    return double(t.nsecsElapsed()) / 1e6;
}

// Links the working folder as "data" beside this program and runs one start.
bool runChild(const QString& work, std::map<QString, double>* out, QString* error)
{
    const QString link = programFolder() + QStringLiteral("/data");
    QFile::remove(link);
    if (!QFile::link(work + QStringLiteral("/data"), link)) {
        *error = QStringLiteral("cannot link %1").arg(link);
        return false;
    }
    const QString result = work + QStringLiteral("/result.txt");
    QFile::remove(result);
    QDir().mkpath(work + QStringLiteral("/home"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(selfPath(), {QStringLiteral("--startup-child"), work + QStringLiteral("/home"), result});
    const bool finished = child.waitForFinished(30 * 60 * 1000);
    if (!finished)
        child.kill(), child.waitForFinished(5000);
    QFile::remove(link);
    QFile f(result);
    if (!finished || child.exitCode() != 0 || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the start failed (exit %1); see %2/home/ZVNI.log").arg(child.exitCode()).arg(work);
        return false;
    }
    readMeasureLines(f, out);
    return true;
}

// Sums over the iterations; the counters show their mean.
void add(std::map<QString, double>* sums, const std::map<QString, double>& m)
{
    for (const auto& v : m)
        (*sums)[v.first] += v.second;
}

void report(benchmark::State& state, const std::map<QString, double>& sums, double scanMs)
{
    using benchmark::Counter;
    auto sum = [&sums](const QString& key) { return sums.count(key) ? sums.at(key) : 0.0; };
    for (const QString& step : startupStepNames())
        state.counters[step.toStdString()] = Counter(sum(step), Counter::kAvgIterations);
    state.counters["cpu_ms"] = Counter(sum("cpu"), Counter::kAvgIterations);
    state.counters["jobs_ms"] = Counter(sum("jobs"), Counter::kAvgIterations);
    state.counters["durable_ms"] = Counter(sum("durable"), Counter::kAvgIterations);
    state.counters["peak_MB"] = Counter(sum("peak_kb") / 1024.0, Counter::kAvgIterations);
    state.counters["load"] = Counter(sum("load"), Counter::kAvgIterations); // 1-minute, at each launch
    if (scanMs > 0)
        state.counters["x_scan"] = Counter(sum("total") / scanMs, Counter::kAvgIterations);
}

void firstStart(benchmark::State& state, const std::string& name)
{
    Corpus& c = corpora()[name];
    if (c.scanMs < 0)
        c.scanMs = scanTexts(c.source + QStringLiteral("/6.bin"));
    std::map<QString, double> sums;
    for (auto _ : state) {
        c.work.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zvn-startup-XXXXXX")));
        c.warmReady = false;
        if (!c.work->isValid() || !copyTree(c.source, c.work->path() + QStringLiteral("/data"))
            || !syncTree(c.work->path() + QStringLiteral("/data"))) {
            state.SkipWithError("cannot copy the data folder");
            return;
        }
        std::map<QString, double> m;
        QString error;
        const double load = machineLoad();
        if (!runChild(c.work->path(), &m, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        m["load"] = load;
        state.SetIterationTime(m.at("total") / 1000.0);
        add(&sums, m);
        c.warmReady = true;
    }
    report(state, sums, c.scanMs);
}

void warmStart(benchmark::State& state, const std::string& name)
{
    Corpus& c = corpora()[name];
    if (!c.warmReady) {
        state.SkipWithError("no first start to warm up from");
        return;
    }
    std::map<QString, double> sums;
    for (auto _ : state) {
        std::map<QString, double> m;
        QString error;
        const double load = machineLoad();
        if (!runChild(c.work->path(), &m, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        m["load"] = load;
        state.SetIterationTime(m.at("total") / 1000.0);
        add(&sums, m);
    }
    report(state, sums, c.scanMs);
    c.work.reset(); // the working copy goes before the next corpus is copied
    c.warmReady = false;
}

// The reader's measure: one display for the whole run, ended by main.
std::unique_ptr<ReaderDisplay>& displayHolder()
{
    static std::unique_ptr<ReaderDisplay> d;
    return d;
}

ReaderDisplay* display()
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        QString error;
        displayHolder().reset(new ReaderDisplay);
        if (!displayHolder()->start(&error)) {
            std::fprintf(stderr, "bench_startup: no X display for the reader's measure: %s\n", qPrintable(error));
            displayHolder().reset();
        }
    }
    return displayHolder().get();
}

struct ReaderCorpus {
    std::unique_ptr<QTemporaryDir> work;
    bool warmReady = false;
    QList<double> warm;
};

std::map<std::string, ReaderCorpus>& readerCorpora()
{
    static std::map<std::string, ReaderCorpus> c;
    return c;
}

QString stageFolder()
{
#ifdef ZVN_STAGE_DATA_DIR
    return QFileInfo(QStringLiteral(ZVN_STAGE_DATA_DIR)).absolutePath();
#else
    return QString();
#endif
}

qint64 folderBytes(const QString& root)
{
    qint64 total = 0;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void reportReader(benchmark::State& state, const ReaderStart& r, const QString& data)
{
    state.SetIterationTime(r.answerMs / 1000.0);
    state.counters["answer_ms"] = r.answerMs;
    state.counters["peak_answer_MB"] = r.peakAtAnswerMB;
    state.counters["peak_10s_MB"] = r.peakSettledMB;
    state.counters["resident_10s_MB"] = r.residentSettledMB;
    state.counters["peak_run_MB"] = r.peakRunMB;
    state.counters["close_ms"] = r.closeMs;
    state.counters["load"] = r.load;
    state.counters["data_MB"] = double(folderBytes(data)) / 1048576.0;
}

// untilIdle: the window closed once the viewer's background work is done,
// not ten seconds after its answer.
void readerFirst(benchmark::State& state, const std::string& name, bool untilIdle)
{
    ReaderDisplay* x = display();
    if (!x) {
        state.SkipWithError("no X display");
        return;
    }
    Corpus& source = corpora()[name];
    ReaderCorpus& c = readerCorpora()[name];
    for (auto _ : state) {
        c.work.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zvn-reader-XXXXXX")));
        // Kept for reading the viewer's log afterwards (the loading jobs' times).
        c.work->setAutoRemove(qEnvironmentVariableIsEmpty("ZVN_BENCH_STARTUP_KEEP"));
        c.warmReady = false;
        const QString data = c.work->path() + QStringLiteral("/data");
        QString error;
        // As right after an install: the data copied just before the start,
        // its pages still being written back while the viewer reads them.
        if (!c.work->isValid() || !copyTree(source.source, data)
            || !layOutProgram(stageFolder(), c.work->path() + QStringLiteral("/program"), data, &error)) {
            state.SkipWithError(error.isEmpty() ? "cannot copy the data folder" : qPrintable(error));
            return;
        }
        ReaderStart r;
        if (!x->measure(c.work->path() + QStringLiteral("/program"), c.work->path() + QStringLiteral("/home"), &r,
                        &error, untilIdle)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        reportReader(state, r, data);
        if (untilIdle) {
            state.counters["idle_ms"] = r.idleMs;
            state.counters["resident_idle_MB"] = r.residentIdleMB;
        }
        const QString idle = untilIdle ? QStringLiteral(", resident %1 MB once its background work was done (%2 ms "
                                                        "after the answer)")
                                             .arg(r.residentIdleMB, 0, 'f', 0)
                                             .arg(r.idleMs, 0, 'f', 0)
                                       : QString();
        std::printf("reader first %s (copied just before, %.0f MB dirty at the launch): %.0f ms to the answering "
                    "window (load %.1f), peak %.0f MB at it, %.0f MB over 10 s, resident %.0f MB 10 s after%s, "
                    "%.0f MB over the run; closed %s in %.0f ms (load %.1f); data %.0f MB\n",
                    name.c_str(), r.dirtyMB, r.answerMs, r.load, r.peakAtAnswerMB, r.peakSettledMB, r.residentSettledMB,
                    qPrintable(idle), r.peakRunMB, untilIdle ? "then" : "10 s after the answer", r.closeMs,
                    machineLoad(), double(folderBytes(data)) / 1048576.0);
        std::fflush(stdout);
        c.warmReady = true;
    }
}

void readerWarm(benchmark::State& state, const std::string& name)
{
    ReaderDisplay* x = display();
    ReaderCorpus& c = readerCorpora()[name];
    if (!x || !c.warmReady) {
        state.SkipWithError("no first start to warm up from");
        return;
    }
    QList<double> answers, peaks, settledPeaks, residents, runPeaks, closes, loads;
    for (auto _ : state) {
        ReaderStart r;
        QString error;
        if (!x->measure(c.work->path() + QStringLiteral("/program"), c.work->path() + QStringLiteral("/home"), &r,
                        &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        reportReader(state, r, c.work->path() + QStringLiteral("/data"));
        answers << r.answerMs;
        peaks << r.peakAtAnswerMB;
        settledPeaks << r.peakSettledMB;
        residents << r.residentSettledMB;
        runPeaks << r.peakRunMB;
        closes << r.closeMs;
        loads << r.load;
    }
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    std::sort(answers.begin(), answers.end());
    std::sort(loads.begin(), loads.end());
    std::printf("reader later %s: median %.0f ms (min %.0f, max %.0f) to the answering window (load %.1f to %.1f), "
                "peak %.0f MB at it, %.0f MB over 10 s, resident %.0f MB 10 s after, %.0f MB over the run; closed in "
                "%.0f ms (medians of %d)\n",
                name.c_str(), median(answers), answers.first(), answers.last(), loads.first(), loads.last(),
                median(peaks), median(settledPeaks), median(residents), median(runPeaks), median(closes),
                int(answers.size()));
    std::fflush(stdout);
    c.work.reset();
    c.warmReady = false;
}

// The first searches: a working copy per corpus, its derived files built by a
// start of the same child that searches nothing.
struct SearchCorpus {
    std::unique_ptr<QTemporaryDir> work;
    QString path; // the working folder
    bool ready = false;
};

std::map<std::string, SearchCorpus>& searchCorpora()
{
    static std::map<std::string, SearchCorpus> c;
    return c;
}

#ifdef ZVN_SCREENS_DIR
const QString kScreens = QStringLiteral(ZVN_SCREENS_DIR);
#else
const QString kScreens;
#endif

bool runSearchChild(const QString& work, const QString& kind, const QString& query, std::map<QString, double>* out,
                    QString* error)
{
    ReaderDisplay* x = display();
    if (!x) {
        *error = QStringLiteral("no X display");
        return false;
    }
    const QString link = programFolder() + QStringLiteral("/data");
    QFile::remove(link);
    if (!QFile::link(work + QStringLiteral("/data"), link)) {
        *error = QStringLiteral("cannot link %1").arg(link);
        return false;
    }
    const QString result = work + QStringLiteral("/search.txt");
    QFile::remove(result);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x->name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("ZVN_SEGMENT_SUFFIX"), QUuid::createUuid().toString(QUuid::WithoutBraces).left(8));
    env.insert(QStringLiteral("ZVN_UPDATE_BASE"), QStringLiteral("http://127.0.0.1:9"));
    const double zero = WindowPinger::monotonicMs();
    env.insert(QStringLiteral("ZVN_BENCH_CLOCK_ZERO_MS"), QString::number(zero, 'f', 3));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(work + QStringLiteral("/search-output.txt"), QIODevice::Append);
    child.start(selfPath(), {QStringLiteral("--search-child"), work + QStringLiteral("/home"), result, kind, query,
                             kind == QLatin1String("none") ? QString() : kScreens});
    WindowPinger pinger;
    if (kind != QLatin1String("none") && child.waitForStarted(10000))
        pinger.start(x->name(), child.processId());
    const bool finished = child.waitForFinished(30 * 60 * 1000);
    if (!finished)
        child.kill(), child.waitForFinished(5000);
    pinger.stop();
    QFile::remove(link);
    // The viewer logs beside its program: each start's log is kept with the working folder.
    static int starts = 0;
    const QString log = QStringLiteral("%1/ZVNI-%2-%3.log").arg(work, kind).arg(++starts);
    QFile::remove(log);
    QFile::rename(programFolder() + QStringLiteral("/ZVNI.log"), log);
    QFile f(result);
    if (!finished || child.exitCode() != 0 || !f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("the search start failed (exit %1); see %2").arg(child.exitCode()).arg(log);
        return false;
    }
    readMeasureLines(f, out);
    // The longest wait of a ping from Return to the painted result, first and repeated.
    const QVector<WindowPinger::Ping> pings = pinger.pings();
    (*out)[QStringLiteral("pings")] = pings.size();
    // The child's own picture of the wait is left out.
    auto clockOf = [&](const char* key) {
        const auto it = out->find(QLatin1String(key));
        return it == out->end() ? -1.0 : zero + it->second;
    };
    double sent = 0;
    auto stall = [&](const char* from, const char* to) {
        sent = clockOf(from);
        if (clockOf(from) < 0 || clockOf(to) < 0)
            return 0.0;
        return WindowPinger::longestWait(pings, clockOf(from), clockOf(to), clockOf("grab_from_clock_ms"),
                                         clockOf("grab_to_clock_ms"), &sent);
    };
    (*out)[QStringLiteral("x_stall_ms")] = stall("pressed_clock_ms", "shown_clock_ms");
    // Below 0 when the window was already stalled as Return came.
    (*out)[QStringLiteral("x_stall_began_ms")] = sent - clockOf("pressed_clock_ms");
    (*out)[QStringLiteral("x_repeat_stall_ms")] = stall("repeat_pressed_clock_ms", "repeat_shown_clock_ms");
    return true;
}

void searchPrepare(benchmark::State& state, const std::string& name)
{
    Corpus& source = corpora()[name];
    SearchCorpus& c = searchCorpora()[name];
    const QString reuse = qEnvironmentVariable("ZVN_BENCH_STARTUP_SEARCH_WORK");
    for (auto _ : state) {
        if (!reuse.isEmpty()) {
            // A working folder an earlier run kept, its derived files built.
            c.path = reuse;
            c.ready = QFileInfo::exists(reuse + QStringLiteral("/data/5.bin"));
            if (!c.ready)
                state.SkipWithError("ZVN_BENCH_STARTUP_SEARCH_WORK has no started data folder");
            state.SetIterationTime(0);
            continue;
        }
        c.work.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/zvn-search-XXXXXX")));
        c.work->setAutoRemove(qEnvironmentVariableIsEmpty("ZVN_BENCH_STARTUP_KEEP"));
        c.ready = false;
        const QString data = c.work->path() + QStringLiteral("/data");
        if (!c.work->isValid() || !copyTree(source.source, data) || !syncTree(data)) {
            state.SkipWithError("cannot copy the data folder");
            return;
        }
        QElapsedTimer t;
        t.start();
        std::map<QString, double> m;
        QString error;
        c.path = c.work->path();
        if (!runSearchChild(c.path, QStringLiteral("none"), QString(), &m, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        c.ready = true;
    }
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void firstSearch(benchmark::State& state, const std::string& name, const QString& kind, const QString& query, bool last)
{
    SearchCorpus& c = searchCorpora()[name];
    if (!c.ready) {
        state.SkipWithError("no first start to search after");
        return;
    }
    std::map<QString, QList<double>> runs;
    for (auto _ : state) {
        std::map<QString, double> m;
        QString error;
        if (!runSearchChild(c.path, kind, query, &m, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        state.SetIterationTime(m["results_ms"] / 1000.0);
        for (const auto& v : m)
            runs[v.first] << v.second;
        std::fprintf(stderr,
                     "  search %s: Return %.1f ms, results at %.0f ms, stall %.0f ms at %.0f ms, query gap %.0f ms, "
                     "window active at %.0f ms, jobs done at %.0f ms (longest stall until then %.0f ms at %.0f ms), "
                     "repeat %.0f ms; longest wait of an X ping from Return to the painted result %.0f ms "
                     "(begun %.0f ms after Return), repeated %.0f ms (%.0f pings)\n",
                     qPrintable(query), m["handler_ms"], m["results_ms"], m["stall_ms"], m["stall_at_ms"],
                     m["query_gap_ms"], m["active_ms"], m["jobs_done_ms"], m["jobs_stall_ms"], m["jobs_stall_at_ms"],
                     m["repeat_results_ms"], m["x_stall_ms"], m["x_stall_began_ms"], m["x_repeat_stall_ms"],
                     m["pings"]);
    }
    auto med = [&runs](const char* key) { return median(runs[QLatin1String(key)]); };
    auto all = [&runs](const char* key) {
        const QList<double>& v = runs[QLatin1String(key)];
        return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](double x) { return x != 0; });
    };
    auto any = [&runs](const char* key) {
        const QList<double>& v = runs[QLatin1String(key)];
        return std::any_of(v.begin(), v.end(), [](double x) { return x != 0; });
    };
    const QList<double> stalls = runs[QStringLiteral("stall_ms")];
    state.counters["handler_ms"] = med("handler_ms");
    state.counters["results_ms"] = med("results_ms");
    state.counters["stall_ms"] = med("stall_ms");
    state.counters["query_gap_ms"] = med("query_gap_ms");
    state.counters["x_stall_ms"] = med("x_stall_ms");
    state.counters["x_repeat_stall_ms"] = med("x_repeat_stall_ms");
    const QList<double> xStalls = runs[QStringLiteral("x_stall_ms")] + runs[QStringLiteral("x_repeat_stall_ms")];
    std::printf("search first %s \"%s\" %s: the window's thread as a reader feels it (an X ping every 10 ms, the "
                "longest wait for its answer from Return to the painted result tab): first search %.0f ms, repeated "
                "once everything is loaded %.0f ms, longest of all %.0f ms (medians of %d starts)\n",
                kind == QLatin1String("text") ? "full text" : "narrator", qPrintable(query), name.c_str(),
                med("x_stall_ms"), med("x_repeat_stall_ms"),
                xStalls.isEmpty() ? 0 : *std::max_element(xStalls.begin(), xStalls.end()),
                int(runs[QStringLiteral("x_stall_ms")].size()));
    std::printf("search first %s \"%s\" %s: Return's handler %.1f ms on the window's thread, results shown %.0f ms "
                "after Return%s; longest stall of the window's thread from its answer to the results %.0f ms "
                "(max %.0f) besides the query's own %.0f ms (gaps between ticks of a 5 ms timer); %s %.0f rows as the "
                "same search once everything is loaded, which then shows in %.0f ms (medians of %d later starts)\n",
                kind == QLatin1String("text") ? "full text" : "narrator", qPrintable(query), name.c_str(),
                med("handler_ms"), med("results_ms"),
                all("waited") ? (all("progress_shown") ? " (waited for loading, with progress shown)"
                                                       : " (waited for loading, no progress seen)")
                              : (any("waited") ? " (waited for loading in some runs)" : " (no wait)"),
                med("stall_ms"), stalls.isEmpty() ? 0 : *std::max_element(stalls.begin(), stalls.end()),
                med("query_gap_ms"), all("same_rows") ? "the same" : "NOT the same", med("rows"),
                med("repeat_results_ms"), int(stalls.size()));
    std::fflush(stdout);
    if (last) {
        c.work.reset();
        c.ready = false;
    }
}

QString generateDefault(QTemporaryDir& dir)
{
#ifdef ZVN_FTSDATA_EXE
    const QString folder = dir.path() + QStringLiteral("/d10k");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZVN_FTSDATA_EXE), {QStringLiteral("--scale"), QStringLiteral("10000"), folder});
    if (!p.waitForFinished(10 * 60 * 1000) || p.exitCode() != 0)
        return QString();
    if (!QFile::copy(QStringLiteral(ZVN_STAGE_DATA_DIR "/1.bin"), folder + QStringLiteral("/1.bin")))
        return QString();
    return folder;
#else
    Q_UNUSED(dir);
    return QString();
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--search-child") == 0) {
        int childArgc = 1;
        return runFirstSearchOnce(childArgc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                  QString::fromLocal8Bit(argv[4]), QString::fromUtf8(argv[5]),
                                  QString::fromLocal8Bit(argv[6]));
    }
    if (argc == 4 && std::strcmp(argv[1], "--startup-child") == 0) {
        int childArgc = 1;
        return runStartupOnce(childArgc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    QFile version(programFolder() + QStringLiteral("/zvn-ver.xml"));
    if (!version.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || version.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>2.0.0</version>\n") <= 0) {
        std::fprintf(stderr, "bench_startup: cannot write %s\n", qPrintable(version.fileName()));
        return 2;
    }
    version.close();
    QTemporaryDir generated;
    QStringList folders = qEnvironmentVariable("ZVN_BENCH_STARTUP_DATA").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (folders.isEmpty()) {
        const QString folder = generateDefault(generated);
        if (folder.isEmpty()) {
            std::fprintf(stderr, "bench_startup: set ZVN_BENCH_STARTUP_DATA; no corpus could be generated\n");
            return 2;
        }
        folders << folder;
    }
    const int warmRuns = qMax(1, qEnvironmentVariableIntValue("ZVN_BENCH_STARTUP_WARM_RUNS"));
    const int warm = qEnvironmentVariableIsSet("ZVN_BENCH_STARTUP_WARM_RUNS") ? warmRuns : 3;
    const QString measures = qEnvironmentVariable("ZVN_BENCH_STARTUP_MEASURES", QStringLiteral("steps,reader"));
    QList<QPair<QString, QString>> searches;
    const QString searchList = qEnvironmentVariable(
        "ZVN_BENCH_STARTUP_SEARCHES", QStringLiteral("text:رسول;text:رسول الله;chains:عائشة أم المؤمنين"));
    for (const QString& item : searchList.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int colon = item.indexOf(QLatin1Char(':'));
        if (colon > 0)
            searches << qMakePair(item.left(colon), item.mid(colon + 1));
    }
    const int searchRuns = qMax(1, qEnvironmentVariableIntValue("ZVN_BENCH_STARTUP_SEARCH_RUNS"));
    for (const QString& folder : folders) {
        const std::string name = QFileInfo(folder).fileName().toStdString();
        corpora()[name].source = QFileInfo(folder).absoluteFilePath();
        if (measures.contains(QStringLiteral("steps"))) {
            benchmark::RegisterBenchmark(("Startup/first/" + name).c_str(), firstStart, name)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Startup/warm/" + name).c_str(), warmStart, name)
                ->Iterations(warm)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        if (measures.contains(QStringLiteral("reader"))) {
            // Closed while its builds may still run, then again on a fresh copy
            // once they are done; the later starts follow on the second.
            benchmark::RegisterBenchmark(("Reader/first/" + name).c_str(), readerFirst, name, false)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Reader/first-idle/" + name).c_str(), readerFirst, name, true)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Reader/warm/" + name).c_str(), readerWarm, name)
                ->Iterations(std::max(warm, 5))
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        if (measures.contains(QStringLiteral("search"))) {
            benchmark::RegisterBenchmark(("Search/first-start/" + name).c_str(), searchPrepare, name)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            for (int i = 0; i < searches.size(); ++i) {
                const QString kind = searches[i].first, query = searches[i].second;
                const bool last = i + 1 == searches.size();
                benchmark::RegisterBenchmark(
                    ("Search/" + kind.toStdString() + ":" + query.toStdString() + "/" + name).c_str(),
                    [name, kind, query, last](benchmark::State& state) { firstSearch(state, name, kind, query, last); })
                    ->Iterations(qEnvironmentVariableIsSet("ZVN_BENCH_STARTUP_SEARCH_RUNS") ? searchRuns : 3)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    displayHolder().reset(); // its X server and window manager end with it
    return 0;
}
