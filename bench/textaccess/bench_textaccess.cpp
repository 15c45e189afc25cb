// Look-ups of random texts in "2.bin" and "4.bin" of the scaled corpus beside
// what a user would otherwise run: indexed SQLite look-ups of the same fields in
// the database the caches are built from, with prepared statements.
// ZVN_BENCH_DB names a scaled database; otherwise one of 20000 texts is generated.
#include "storage/db/apphost.h"
#include "storage/sql/sqlitedriver.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/relationscache.h"
#include "ratiolines.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Look-ups in one benchmark iteration. Both sides divide their time by it, so the list of picks
// must hold exactly this many.
const int kLookups = 10000;

// The data that both benchmarks share: the database connection, the two caches, for which it is
// also the host, and the texts to look up. Any failure while it is built leaves `texts` empty, so
// ready() is false and the benchmarks skip with an error instead of timing nothing.
class Corpus : public IAppHost {
public:
    static Corpus& get()
    {
        // Built on the first call, which comes from a running benchmark and so after main() has
        // made the QCoreApplication that the SQL drivers need.
        static Corpus c;
        return c;
    }
    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = cacheDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    QSqlDatabase cacheDatabase(bool* opened)
    {
        // The false asks for the connection without opening it. An invalid result means that the
        // name is not registered yet, so the first call sets the connection up and later ones
        // reuse it.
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

    // Declared first and so destroyed last: the caches, whose files lie in this folder, go before
    // it is removed.
    QTemporaryDir dir;
    QString dbPath;
    QString wordsPath, relationsPath;
    QVector<qint32> texts; // random picks, the same for every run
    std::unique_ptr<HadithDataCache> words;
    std::unique_ptr<RelationsCache> relations;

private:
    Corpus()
    {
        dbPath = qEnvironmentVariable("ZVN_BENCH_DB");
#ifdef ZVN_SAMPLEDATA_EXE
        // A path from the environment wins. Otherwise execute() waits for the generator to end,
        // and the exists() test below decides whether there is a database to work on.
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
        // Both caches are opened here, ahead of the timed loops.
        if (!words->open() || !relations->open())
            return;
        QVector<qint32> all;
        QSqlQuery q(cacheDatabase(nullptr));
        q.exec(QStringLiteral("select TextNumber from dtText"));
        while (q.next())
            all.append(q.value(0).toInt());
        // The fixed seed repeats the same draws. They are made with replacement, so a text can
        // come up more than once and a database of fewer than 10000 texts still yields 10000
        // picks; an empty table yields none.
        QRandomGenerator rng(42);
        for (int i = 0; i < kLookups && !all.isEmpty(); ++i)
            texts.append(all.at(int(rng.bounded(all.size()))));
    }
};

void report(benchmark::State& state)
{
    // Three iterations count as 30000 items, so the reported rate is in look-ups and not in passes
    // over the list.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookups);
}

enum class What { HeadWords, AllStrings, Relations };

// The result is also the key under which both benchmarks store their time, so the cache and the
// SQL figure of one kind meet in the same entry.
const char* whatName(What w)
{
    return w == What::HeadWords    ? "head words of a text"
           : w == What::AllStrings ? "the five word strings of a text"
                                   : "index relations of a text";
}

void BM_Cache(benchmark::State& state, What what)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    // A clock beside the library's own, since the ratio needs a figure that this code can store.
    QElapsedTimer timer;
    timer.start();
    qint64 chars = 0;
    for (auto _ : state) {
        int found = 0;
        for (qint32 t : c.texts) {
            if (what == What::Relations) {
                TextRelations r;
                found += c.relations->getTextRelations(t, r);
            } else if (what == What::HeadWords) {
                QString head;
                // The head words are the second of the five outputs; the others are null because
                // the SQL side selects that one column too.
                found += c.words->getTextData(t, nullptr, &head, nullptr, nullptr, nullptr);
                chars += head.size();
            } else {
                QString a, b, d, e, f;
                found += c.words->getTextData(t, &a, &b, &d, &e, &f);
                chars += a.size() + b.size() + d.size() + e.size() + f.size();
            }
        }
        benchmark::DoNotOptimize(found);
    }
    // The lengths are summed and handed over here so that the compiler cannot drop the work on the
    // strings.
    benchmark::DoNotOptimize(chars);
    // Nanoseconds per look-up: 5 iterations in 100000000 ns give 2000. The library may call this
    // function several times with growing iteration counts; each call overwrites the entry, so the
    // last one stands.
    benchratio::pairs()[whatName(what)].ours = double(timer.nsecsElapsed()) / double(state.iterations()) / kLookups;
    report(state);
}

void BM_IndexedSql(benchmark::State& state, What what)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    QSqlQuery q(c.cacheDatabase(nullptr));
    // Has to be set before prepare(); it spares the query from keeping rows it has already passed.
    q.setForwardOnly(true);
    q.prepare(what == What::HeadWords ? QStringLiteral("select headWords from dtXmlText where TextNumber = ?")
              : what == What::AllStrings
                  ? QStringLiteral("select tokenizedWords, headWords, clearedText, ctHeadWords, subtokens "
                                   "from dtXmlText where TextNumber = ?")
                  : QStringLiteral("select IndexID, EntityID, RangeStart, RangeEnd from dtRelations "
                                   "where TextNumber = ? order by IndexID, EntityID, RangeStart, RangeEnd"));
    QElapsedTimer timer;
    timer.start();
    qint64 chars = 0;
    for (auto _ : state) {
        int found = 0;
        for (qint32 t : c.texts) {
            // exec() starts the bind positions anew, so each value lands in the single placeholder
            // of the statement prepared once above.
            q.addBindValue(t);
            q.exec();
            if (what == What::Relations) {
                // The rows are collected into a list because the cache side fills an object too. A
                // text without relations counts as not found.
                QVector<qint32> rows;
                while (q.next()) {
                    for (int k = 0; k < 4; ++k)
                        rows.append(q.value(k).toInt());
                }
                found += rows.isEmpty() ? 0 : 1;
            } else if (q.next()) {
                const int columns = what == What::HeadWords ? 1 : 5;
                // Reading each column as a string makes the SQL side build the same strings that
                // the cache returns.
                for (int k = 0; k < columns; ++k)
                    chars += q.value(k).toString().size();
                ++found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    benchmark::DoNotOptimize(chars);
    benchratio::pairs()[whatName(what)].reference =
        double(timer.nsecsElapsed()) / double(state.iterations()) / kLookups;
    report(state);
}

// The time shown is that of one iteration, thus of 10000 look-ups: 20 ms there means 2 us for one.
BENCHMARK_CAPTURE(BM_Cache, head_words, What::HeadWords)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexedSql, head_words, What::HeadWords)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cache, all_strings, What::AllStrings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexedSql, all_strings, What::AllStrings)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Cache, relations, What::Relations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IndexedSql, relations, What::Relations)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own options out of the arguments.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The pairs are filled while the benchmarks run, so the ratios can be printed only now; the
    // factor 1e-3 turns the stored nanoseconds into microseconds.
    benchratio::print("the cache", "indexed SQL", 1e-3, "us");
    benchmark::Shutdown();
    return 0;
}
