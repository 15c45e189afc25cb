// Look-ups of random texts in "2.bin" and "4.bin" of the scaled corpus: the
// directory read once and searched in memory, beside a reference reader that
// scans the directory on disk entry by entry for every call.
// ZVN_BENCH_DB names a scaled database; otherwise one of 20000 texts is generated.
#include "storage/cache/cachehost.h"
#include "storage/sql/sqlitedriver.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"

#include <QDataStream>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

namespace {

const int kLookups = 10000;

class Corpus : public ICacheHost {
public:
    static Corpus& get()
    {
        static Corpus c;
        return c;
    }
    QSqlDatabase cacheDatabase(bool* opened) override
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
        if (opened)
            *opened = db.isOpen();
        return db;
    }
    void addBackgroundTask(const QString&, const QFuture<bool>&) override {}

    bool ready() const { return !texts.isEmpty(); }

    QTemporaryDir dir;
    QString dbPath;
    QString wordsPath, relationsPath;
    QVector<qint32> texts;   // random picks, the same for every run
    std::unique_ptr<HadithDataCache> words;
    std::unique_ptr<RelationsCache> relations;

private:
    Corpus()
    {
        dbPath = qEnvironmentVariable("ZVN_BENCH_DB");
#ifdef ZVN_SAMPLEDATA_EXE
        if (dbPath.isEmpty()) {
            dbPath = dir.filePath(QStringLiteral("6.bin"));
            QProcess::execute(QStringLiteral(ZVN_SAMPLEDATA_EXE),
                              {QStringLiteral("--scale"), QStringLiteral("20000"), QStringLiteral("--out"), dbPath});
        }
#endif
        if (!QFile::exists(dbPath))
            return;
        wordsPath = dir.filePath(QStringLiteral("2.bin"));
        relationsPath = dir.filePath(QStringLiteral("4.bin"));
        words.reset(new HadithDataCache(this, wordsPath));
        relations.reset(new RelationsCache(this, relationsPath));
        if (!words->open() || !relations->open())
            return;
        QVector<qint32> all;
        QSqlQuery q(cacheDatabase(nullptr));
        q.exec(QStringLiteral("select TextNumber from dtText"));
        while (q.next())
            all.append(q.value(0).toInt());
        QRandomGenerator rng(42);
        for (int i = 0; i < kLookups && !all.isEmpty(); ++i)
            texts.append(all.at(int(rng.bounded(all.size()))));
    }
};

// The reference: the directory scanned on disk, one read and seek per entry.
bool scanLookup(const QString& path, qint32 textNumber, int entrySize, qint64* offset)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    qint32 n = 0;
    s >> n;
    for (qint32 i = 0; i < n; ++i) {
        f.seek(4 + qint64(entrySize) * i);
        qint32 number = 0;
        s >> number;
        if (s.status() != QDataStream::Ok)
            return false;
        if (number == textNumber) {
            qint32 at = 0;
            s >> at;
            *offset = at;
            return true;
        }
    }
    return false;
}

// The on-disk scan costs a system call per entry: the reference takes a
// slice of the picks so that it ends in seconds.
const int kReferenceLookups = 200;

void report(benchmark::State& state, int lookups = kLookups)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * lookups);
    state.counters["per_lookup"] =
        benchmark::Counter(double(state.iterations()) * lookups, benchmark::Counter::kIsRate |
                                                                     benchmark::Counter::kInvert);
}

void BM_HadithData_Directory(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    for (auto _ : state) {
        int found = 0;
        for (qint32 t : c.texts) {
            QString head;
            found += c.words->getTextData(t, nullptr, &head, nullptr, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(found);
    }
    report(state);
}
BENCHMARK(BM_HadithData_Directory)->Unit(benchmark::kMillisecond);

void BM_HadithData_ScanReference(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    for (auto _ : state) {
        int found = 0;
        for (qint32 t : c.texts.mid(0, kReferenceLookups)) {
            qint64 at = 0;
            found += scanLookup(c.wordsPath, t, 28, &at);
        }
        benchmark::DoNotOptimize(found);
    }
    report(state, kReferenceLookups);
}
BENCHMARK(BM_HadithData_ScanReference)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Relations_Directory(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    for (auto _ : state) {
        int found = 0;
        for (qint32 t : c.texts) {
            TextRelations r;
            found += c.relations->getTextRelations(t, r);
        }
        benchmark::DoNotOptimize(found);
    }
    report(state);
}
BENCHMARK(BM_Relations_Directory)->Unit(benchmark::kMillisecond);

void BM_Relations_ScanReference(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    for (auto _ : state) {
        int found = 0;
        for (qint32 t : c.texts.mid(0, kReferenceLookups)) {
            qint64 at = 0;
            found += scanLookup(c.relationsPath, t, 12, &at);
        }
        benchmark::DoNotOptimize(found);
    }
    report(state, kReferenceLookups);
}
BENCHMARK(BM_Relations_ScanReference)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
