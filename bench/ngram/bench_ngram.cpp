// The nine lookup caches on the scaled corpus: build (SQL and file), load from
// the file, resident memory after load, and look-ups of a typed name
// (substring) and a word sequence; an SQL LIKE over the same table is the
// reference for the substring look-up, and a phrase index over the chains of
// every text shows how the n-gram index scales with the corpus.
// ZVN_BENCH_DB names a scaled database; otherwise one of 20000 texts is generated.
#include "core/ref.h"
#include "query/ngram/indexcaches.h"
#include "query/ngram/ngram.h"
#include "storage/sql/sqlitedriver.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <malloc.h>
#include <unistd.h>

namespace {

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Heap bytes in use: the caches are small beside a page, so this shows what
// one loaded cache holds where the resident size does not move.
double heapBytes()
{
    return double(mallinfo2().uordblks);
}

class Corpus : public IIndexCacheHost {
public:
    static Corpus& get()
    {
        static Corpus c;
        return c;
    }

    QString dataPath() const { return folder; }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    QSqlDatabase database() override
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-ngram"), false);
        if (!db.isValid()) {
            zvn::sql::registerSqliteDriver();
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), QStringLiteral("bench-ngram"));
            db.setDatabaseName(dbPath);
        }
        if (!db.isOpen())
            db.open();
        return db;
    }
    void writeLog(const QString& line) override { qWarning("%s", qPrintable(line)); }

    bool ready() const { return QFile::exists(dbPath); }

    // A fresh, initialised cache of the table row `index` (files already built).
    Ref<IndexCache> cache(int index)
    {
        Ref<IndexCache> c = createIndexCaches(self()).at(index);
        c->init();
        return c;
    }

    std::shared_ptr<IIndexCacheHost> self() { return std::shared_ptr<IIndexCacheHost>(this, [](IIndexCacheHost*) {}); }

    QTemporaryDir dir;
    QString folder;
    QString dbPath;

private:
    Corpus()
    {
        folder = dir.path();
        dbPath = qEnvironmentVariable("ZVN_BENCH_DB");
#ifdef ZVN_SAMPLEDATA_EXE
        if (dbPath.isEmpty()) {
            dbPath = dir.filePath(QStringLiteral("6.bin"));
            QProcess::execute(QStringLiteral(ZVN_SAMPLEDATA_EXE),
                              {QStringLiteral("--scale"), QStringLiteral("20000"), QStringLiteral("--out"), dbPath});
        }
#endif
    }
};

const char* const kNames[] = {"strange-words", "places", "dates",   "communities", "matenNames",
                              "persons",       "garhGrades", "judgers", "rowah"};

// A typed text for a cache: the middle of its first element's value for a
// substring cache; the first two words of its longest value for the word cache.
QString typedFor(IndexCache& cache, bool words)
{
    const QList<int> ids = cache.getAllIDs();
    if (ids.isEmpty())
        return QString();
    if (!words) {
        const QString v = cache.getValue(ids.first(), 0);
        return v.mid(v.size() / 3, qMax(2, v.size() / 3));
    }
    QString longest;
    for (int id : ids) {
        const QString v = cache.getValue(id, 0);
        if (v.count(QLatin1Char(' ')) > longest.count(QLatin1Char(' ')))
            longest = v;
    }
    return longest.section(QLatin1Char(' '), 0, 1);
}

void BM_Build(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    Ref<IndexCache> cache = createIndexCaches(c.self()).at(int(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    cache->init();
    for (auto _ : state)
        benchmark::DoNotOptimize(cache->build());
    state.counters["file_bytes"] = double(QFileInfo(cache->getPath()).size());
    state.counters["elements"] = double(cache->getAllIDs().size());
}
BENCHMARK(BM_Build)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    state.SetLabel(kNames[state.range(0)]);
    c.cache(int(state.range(0)));
    for (auto _ : state) {
        Ref<IndexCache> cache = c.cache(int(state.range(0)));
        benchmark::DoNotOptimize(cache->loadOnDemand());
    }
    // Memory of 20 loaded copies, per copy.
    const long before = residentKb();
    const double heapBefore = heapBytes();
    QList<Ref<IndexCache>> kept;
    for (int i = 0; i < 20; ++i) {
        kept.append(c.cache(int(state.range(0))));
        kept.last()->loadOnDemand();
    }
    state.counters["heap_bytes_per_copy"] = (heapBytes() - heapBefore) / 20.0;
    state.counters["resident_kb_per_copy"] = double(residentKb() - before) / 20.0;
}
BENCHMARK(BM_Load)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

void BM_LoadAllResident(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    for (int i = 0; i < 9; ++i)
        c.cache(i);
    double heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapBytes();
        state.ResumeTiming();
        QList<Ref<IndexCache>> all;
        for (int i = 0; i < 9; ++i) {
            all.append(c.cache(i));
            all.last()->loadOnDemand();
        }
        state.PauseTiming();
        heap = heapBytes() - before;
        state.ResumeTiming();
    }
    state.counters["resident_kb"] = double(residentKb());
    state.counters["heap_bytes_all_nine"] = heap;
}
BENCHMARK(BM_LoadAllResident)->Unit(benchmark::kMillisecond)->Iterations(5);

// Per look-up time of the reference, for the ratio of the places look-up.
double sqlLikeNs = 0;

// Reference for the substring look-up: SQLite scanning the same table.
void BM_ReferenceSqlLike(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    Ref<IndexCache> places = c.cache(1);
    const QString typed = typedFor(*places, false);
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral("select PlaceID from dtPlaces2 where Name like ?"));
    int hits = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        q.addBindValue(QStringLiteral("%") + typed + QStringLiteral("%"));
        q.exec();
        hits = 0;
        while (q.next())
            ++hits;
    }
    sqlLikeNs = double(timer.nsecsElapsed()) / double(state.iterations());
    state.counters["hits"] = hits;
}
BENCHMARK(BM_ReferenceSqlLike)->Unit(benchmark::kMicrosecond);

void BM_LookupName(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    const int index = int(state.range(0));
    Ref<IndexCache> cache = c.cache(index);
    const bool words = QLatin1String(kNames[index]) == QLatin1String("garhGrades");
    const QString typed = typedFor(*cache, words);
    const QString field = cache->getFieldNames().first();
    int hits = 0;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        hits = cache->getIDs(typed, field).size();
        benchmark::DoNotOptimize(hits);
    }
    const double ns = double(timer.nsecsElapsed()) / double(state.iterations());
    if (index == 1 && sqlLikeNs > 0)
        state.counters["sql_like_over_cache"] = sqlLikeNs / ns;
    state.SetLabel(QStringLiteral("%1 \"%2\"").arg(kNames[index], typed).toStdString());
    state.counters["hits"] = hits;
}
BENCHMARK(BM_LookupName)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);


// The phrase index at corpus scale: the narrator ids of every chain of every text.
struct ChainSequences {
    QList<QPair<int, QList<int>>> chains;
    ChainSequences()
    {
        Corpus& c = Corpus::get();
        if (!c.ready())
            return;
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select r.TextNumber, e.ChainID, e.PersonID from dtSanadChainRel r "
                              "join dtSanadChainEntries e on e.ChainID = r.ChainID "
                              "order by r.TextNumber, r.OrderNumber, e.OrderN"));
        int lastText = -1, lastChain = -1;
        while (q.next()) {
            const int text = q.value(0).toInt(), chain = q.value(1).toInt();
            if (text != lastText || chain != lastChain)
                chains.append(qMakePair(text, QList<int>()));
            chains.last().second.append(q.value(2).toInt());
            lastText = text;
            lastChain = chain;
        }
    }
};

const ChainSequences& chainSequences()
{
    static const ChainSequences s;
    return s;
}

void BM_ChainPhraseIndex(benchmark::State& state)
{
    const ChainSequences& s = chainSequences();
    if (s.chains.isEmpty()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    QByteArray bytes;
    for (auto _ : state) {
        NGram<int> index;
        for (const auto& chain : s.chains)
            index.add(chain.first, chain.second);
        state.PauseTiming();
        bytes.clear();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        zvn::setCacheStreamFormat(out);
        index.save(out);
        state.ResumeTiming();
    }
    state.counters["chains"] = s.chains.size();
    state.counters["stream_bytes"] = bytes.size();
}
BENCHMARK(BM_ChainPhraseIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChainPhraseFind(benchmark::State& state)
{
    const ChainSequences& s = chainSequences();
    if (s.chains.isEmpty()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    NGram<int> index;
    for (const auto& chain : s.chains)
        index.add(chain.first, chain.second);
    const QList<int> probe = s.chains.first().second.mid(0, 3);
    int hits = 0;
    for (auto _ : state) {
        hits = index.find(probe).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_ChainPhraseFind)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
