// Bit-set operations against a plain 64-bit loop over the same bytes, relation
// look-ups on the scaled corpus, and building the indexer against reading "5.bin".
// ZVN_BENCH_DB names a scaled database; otherwise one of 20000 texts is generated.
#include "query/engine/catalogue.h"
#include "storage/sql/sqlitedriver.h"
#include "query/engine/indexerfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>

namespace {

const int kElements = 1000000;

Ref<Entity> bigEntity()
{
    static Ref<Entity> entity;
    if (entity.isNull()) {
        QVector<int> ids(kElements);
        for (int i = 0; i < kElements; ++i)
            ids[i] = i * 2 + 1;
        entity = Ref<Entity>(new Entity(1, QStringLiteral("big"), Array<int>(ids)));
    }
    return entity;
}

Ref<QueryResult> randomResult(unsigned seed)
{
    Ref<Entity> e = bigEntity();
    Array<unsigned char> bits(QueryResult::byteCount(kElements));
    std::mt19937 rng(seed);
    for (int i = 0; i < bits.size(); ++i)
        bits.data()[i] = (unsigned char)rng();
    return Ref<QueryResult>(new QueryResult(e, bits));
}

void setBytes(benchmark::State& state, int operands)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * QueryResult::byteCount(kElements) * operands);
}

// The reference: the same bytes ANDed a word at a time with a popcount, no
// objects, with the same instruction choice as the engine.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
int plainAndCount(const unsigned char* a, const unsigned char* b, unsigned char* out, int n)
{
    int total = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        const quint64 r = x & y;
        std::memcpy(out + i, &r, 8);
        total += __builtin_popcountll(r);
    }
    for (; i < n; ++i) {
        out[i] = a[i] & b[i];
        total += __builtin_popcount(out[i]);
    }
    return total;
}

void BM_QueryResultAnd(benchmark::State& state)
{
    Ref<QueryResult> a = randomResult(1), b = randomResult(2);
    // The reference loop over the same bytes, timed in this run, for the ratio.
    std::vector<unsigned char> out(size_t(a->bits.size()) + 8);
    const int reps = 200;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        benchmark::DoNotOptimize(plainAndCount(a->bits.data(), b->bits.data(), out.data(), a->bits.size()));
    const double plainNs =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / reps;

    auto t1 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Ref<QueryResult> r = a->And(b);
        benchmark::DoNotOptimize(r->count());
    }
    const double andNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t1).count() /
                         double(state.iterations());
    setBytes(state, 2);
    state.counters["plain_ns"] = plainNs;
    state.counters["x_plain"] = andNs / plainNs; // time of And+count relative to the plain loop
}
BENCHMARK(BM_QueryResultAnd);

void BM_PlainAndPopcount(benchmark::State& state)
{
    Ref<QueryResult> a = randomResult(1), b = randomResult(2);
    const int n = a->bits.size();
    std::vector<unsigned char> out(size_t(n) + 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(plainAndCount(a->bits.data(), b->bits.data(), out.data(), n));
        benchmark::ClobberMemory();
    }
    setBytes(state, 2);
}
BENCHMARK(BM_PlainAndPopcount);

void BM_QueryResultOr(benchmark::State& state)
{
    Ref<QueryResult> a = randomResult(1), b = randomResult(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->Or(b).get());
    setBytes(state, 2);
}
BENCHMARK(BM_QueryResultOr);

void BM_QueryResultNot(benchmark::State& state)
{
    Ref<QueryResult> a = randomResult(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->Not().get());
    setBytes(state, 1);
}
BENCHMARK(BM_QueryResultNot);

void BM_QueryResultCount(benchmark::State& state)
{
    Ref<QueryResult> a = randomResult(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->count());
    setBytes(state, 1);
}
BENCHMARK(BM_QueryResultCount);

void BM_QueryResultToArray(benchmark::State& state)
{
    Ref<QueryResult> a = randomResult(4);
    for (auto _ : state)
        benchmark::DoNotOptimize(a->toArray().size());
    setBytes(state, 1);
}
BENCHMARK(BM_QueryResultToArray);

// The scaled corpus and the indexer built from it.
class Corpus : public ICatalogueHost {
public:
    static Corpus& get()
    {
        static Corpus c;
        return c;
    }
    QSqlDatabase database() override
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench"), false);
        if (!db.isValid()) {
            // The programs' own driver; without a key the file stays plain.
            zvn::sql::registerSqliteDriver();
            db = QSqlDatabase::addDatabase(QString::fromLatin1(zvn::sql::sqliteDriverName()), QStringLiteral("bench"));
            db.setDatabaseName(dbPath);
        }
        if (!db.isOpen())
            db.open();
        return db;
    }
    void closeDatabase() override { database().close(); }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    void indexProgress(qint32) override {}
    void progress(const QString&, qint32, qint32) override {}
    void writeLog(const QString& line) override { qWarning("%s", qPrintable(line)); }

    bool ready() const { return !indexer.isNull(); }

    QTemporaryDir dir;
    QString dbPath;
    CatalogueNames names;
    CatalogueSql sql;
    Ref<Indexer> indexer;

private:
    Corpus()
    {
        initQueries(names, sql);
        dbPath = qEnvironmentVariable("ZVN_BENCH_DB");
#ifdef ZVN_SAMPLEDATA_EXE
        if (dbPath.isEmpty()) {
            dbPath = dir.filePath(QStringLiteral("6.bin"));
            QProcess::execute(QStringLiteral(ZVN_SAMPLEDATA_EXE),
                              {QStringLiteral("--scale"), QStringLiteral("20000"), QStringLiteral("--out"), dbPath});
        }
#endif
        if (QFile::exists(dbPath))
            buildIndexer(*this, names, sql, indexer);
    }
};

void BM_RelationQuery(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    Ref<QueryResult> texts = c.indexer->createFullResult(c.names.text);
    const Array<int> ids = texts->toArray();
    const Ref<Relation> textChains = c.indexer->getRelation(c.names.textChains);
    for (auto _ : state)
        benchmark::DoNotOptimize(textChains->Query(ids)->count());
    state.SetItemsProcessed(int64_t(state.iterations()) * textChains->targets.size());
}
BENCHMARK(BM_RelationQuery)->Unit(benchmark::kMillisecond);

void BM_RelationInverse(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    const Ref<Relation> chainsPersons = c.indexer->getRelation(c.names.chainsPersons);
    for (auto _ : state)
        benchmark::DoNotOptimize(chainsPersons->Inverse(99, QStringLiteral("x")).get());
    state.SetItemsProcessed(int64_t(state.iterations()) * chainsPersons->targets.size());
}
BENCHMARK(BM_RelationInverse)->Unit(benchmark::kMillisecond);

void BM_BuildIndexer(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    for (auto _ : state) {
        Ref<Indexer> ix;
        benchmark::DoNotOptimize(buildIndexer(c, c.names, c.sql, ix));
    }
}
BENCHMARK(BM_BuildIndexer)->Unit(benchmark::kMillisecond);

void BM_LoadIndexerFile(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    const QString path = c.dataFile(QStringLiteral("5.bin"));
    saveIndexerFile(c.indexer, path);
    for (auto _ : state)
        benchmark::DoNotOptimize(readIndexerFile(path).get());
}
BENCHMARK(BM_LoadIndexerFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
