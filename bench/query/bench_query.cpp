// Bit-set operations against a plain 64-bit loop over the same bytes (compiled
// as the engine is, and again -O3 -march=x86-64-v3 where the processor has AVX2), relation
// look-ups on the scaled corpus, and building the indexer against reading "5.bin".
// ZVN_BENCH_DB names a scaled database; otherwise one of 20000 texts is generated.
#include "query/engine/catalogue.h"
#include "storage/sql/sqlitedriver.h"
#include "query/engine/indexerfile.h"
#include "plainloopv3.h"
#include "ratiolines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <algorithm>
#include <cstring>
#include <random>

namespace {

const int kElements = 1 << 20;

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

// The references: the same bytes as a caller would loop over them, 64-bit
// words through restrict pointers that the compiler vectorises, each answer in
// a block of its own as the engine's are (allocated, not zero-filled). This
// file is compiled with the engine's flags (see CMakeLists.txt) and the loops
// carry the engine's instruction choice.
enum class Op { AndCount, Or, Not };

template <Op op>
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
int plainLoopOf(const unsigned char* a, const unsigned char* b, int n, unsigned char* o)
{
    const int words = n / 8;
    const quint64* __restrict x = reinterpret_cast<const quint64*>(a);
    const quint64* __restrict y = reinterpret_cast<const quint64*>(b);
    quint64* __restrict r = reinterpret_cast<quint64*>(o);
    int total = 0;
    for (int i = 0; i < words; ++i) {
        r[i] = op == Op::AndCount ? (x[i] & y[i]) : op == Op::Or ? (x[i] | y[i]) : ~x[i];
        if (op == Op::AndCount)
            total += __builtin_popcountll(r[i]);
    }
    for (int i = words * 8; i < n; ++i) {
        o[i] = op == Op::AndCount ? (a[i] & b[i]) : op == Op::Or ? (a[i] | b[i]) : (unsigned char)~a[i];
        if (op == Op::AndCount)
            total += __builtin_popcount(o[i]);
    }
    return total;
}

int plainLoop(Op op, const unsigned char* a, const unsigned char* b, int n, std::unique_ptr<unsigned char[]>* out)
{
    out->reset(new unsigned char[size_t(n)]); // aligned for 8-byte words, as new[] gives
    switch (op) {
    case Op::AndCount:
        return plainLoopOf<Op::AndCount>(a, b, n, out->get());
    case Op::Or:
        return plainLoopOf<Op::Or>(a, b, n, out->get());
    default:
        return plainLoopOf<Op::Not>(a, b, n, out->get());
    }
}

const char* opName(Op op)
{
    return op == Op::AndCount ? "And with count" : op == Op::Or ? "Or" : "Not";
}

int engineOnce(Op op, const Ref<QueryResult>& a, const Ref<QueryResult>& b)
{
    if (op == Op::AndCount) {
        int n = 0;
        Ref<QueryResult> r = a->And(b, &n);
        return n;
    }
    Ref<QueryResult> r = op == Op::Or ? a->Or(b) : a->Not();
    return r->bits.data()[0];
}

int plainLoopV3(Op op, const unsigned char* a, const unsigned char* b, int n, std::unique_ptr<unsigned char[]>* out)
{
    out->reset(new unsigned char[size_t(n)]);
    switch (op) {
    case Op::AndCount:
        return plainAndCountV3(a, b, n, out->get());
    case Op::Or:
        plainOrV3(a, b, n, out->get());
        break;
    default:
        plainNotV3(a, n, out->get());
        break;
    }
    return out->get()[0];
}

// The engine and the plain loops in blocks within one run, each side timed by
// its fastest block: a busy machine slows all, and none gets the quiet moments
// alone. The order of the blocks turns each iteration, so no side always runs
// first (on cold caches) or right after another side warmed them.
void BM_EngineAgainstPlain(benchmark::State& state, Op op)
{
    Ref<QueryResult> a = randomResult(1), b = randomResult(2);
    std::unique_ptr<unsigned char[]> out;
    const int block = 200;
    const bool v3 = plainLoopV3Runs();
    const int sides = v3 ? 3 : 2;
    double best[3] = {1e300, 1e300, 1e300}; // engine, plain loop, plain loop for AVX2
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < sides; ++k) {
            const int side = (turn + k) % sides;
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < block; ++i) {
                if (side == 0)
                    benchmark::DoNotOptimize(engineOnce(op, a, b));
                else if (side == 1)
                    benchmark::DoNotOptimize(plainLoop(op, a->bits.data(), b->bits.data(), a->bits.size(), &out));
                else
                    benchmark::DoNotOptimize(plainLoopV3(op, a->bits.data(), b->bits.data(), a->bits.size(), &out));
            }
            const auto t1 = std::chrono::steady_clock::now();
            best[side] = std::min(best[side], std::chrono::duration<double, std::nano>(t1 - t0).count() / block);
            benchmark::ClobberMemory();
        }
        ++turn;
    }
    const std::string what = std::string("bit set ") + opName(op) + " over 2^20 bits";
    benchratio::pairs()[what + " (plain loop with the engine's flags)"] = {best[0], best[1]};
    if (v3)
        benchratio::pairs()[what + " (plain loop -O3 -march=x86-64-v3)"] = {best[0], best[2]};
    state.counters["engine_ns"] = best[0];
    state.counters["plain_ns"] = best[1];
    if (v3)
        state.counters["plain_v3_ns"] = best[2];
    setBytes(state, op == Op::Not ? 1 : 2);
}

BENCHMARK_CAPTURE(BM_EngineAgainstPlain, and_count, Op::AndCount)->Iterations(50);
BENCHMARK_CAPTURE(BM_EngineAgainstPlain, or, Op::Or)->Iterations(50);
BENCHMARK_CAPTURE(BM_EngineAgainstPlain, not, Op::Not)->Iterations(50);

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
    if (!plainLoopV3Runs())
        std::printf("no plain loop for AVX2: this processor or compiler lacks x86-64-v3\n");
    benchratio::print("the engine", "a plain loop", 1e-3, "us");
    benchmark::Shutdown();
    return 0;
}
