// The nine lookup caches on the scaled corpus: build (SQL and file), load from
// the file, resident memory after load, and look-ups of a typed name
// (substring) and a word sequence; an SQL LIKE over the same table is the
// reference for the substring look-up, and a phrase index over the chains of
// every text shows how the n-gram index scales with the corpus.
// ZVN_BENCH_DB names a scaled database; otherwise one of 20000 texts is generated.
#include "core/ref.h"
#include "query/ngram/indexcaches.h"
#include "query/ngram/ngram.h"
#include "query/ngram/normalise.h"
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

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

// The second field of statm is the resident set in pages, hence the multiplication by the page
// size in kB: 2500 pages of 4096 bytes give 2500 * 4 = 10000. A file that can't be opened, or has
// fewer than two fields, gives 0.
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
    // Converted to double before callers subtract two readings, so a heap that shrank in between
    // gives a negative number instead of wrapping round as an unsigned one would.
    return double(mallinfo2().uordblks);
}

// The host every lookup cache here works against, apart from the one over generated places. It
// pairs a database with a temporary folder: files asked for through dataFile() land in that folder
// even when ZVN_BENCH_DB names a database elsewhere, and they go away with it.
class Corpus : public IAppHost {
public:
    static Corpus& get()
    {
        // Built on the first call, which may include generating the database, and then shared by
        // all benchmarks. Callers fetch it before their timed loop so that this cost stays out of
        // the figures.
        static Corpus c;
        return c;
    }

    QString dataPath() const { return folder; }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
    QSqlDatabase database() override
    {
        // The false keeps Qt from opening the connection during the look-up; it is opened below,
        // once the driver and file name are set. Later calls find the same named connection and
        // reuse it.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-ngram"), false);
        if (!db.isValid()) {
            // addDatabase() finds a driver by its name, so the registration has to come first.
            zvn::sql::registerSqliteDriver();
            db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), QStringLiteral("bench-ngram"));
            db.setDatabaseName(dbPath);
        }
        if (!db.isOpen())
            db.open();
        return db;
    }
    void writeLog(const QString& line) override { qWarning("%s", qPrintable(line)); }

    // Checks only that the file exists, not that it opens or holds the expected tables. Benchmarks
    // ask this first and skip themselves when it is false.
    bool ready() const { return QFile::exists(dbPath); }

    // A fresh, initialised cache of the table row `index` (files already built).
    Ref<IndexCache> cache(int index)
    {
        // The whole set of caches is created and one is taken from it, so a timed call to this
        // method also pays for creating the others. The index must be a valid position in that
        // set.
        Ref<IndexCache> c = createIndexCaches(self()).at(index);
        c->init();
        return c;
    }

    std::shared_ptr<IAppHost> self()
    {
        // The deleter does nothing because the corpus is a static object that no shared pointer
        // may free. For the same reason separate calls can each make an independent pointer to it.
        return std::shared_ptr<IAppHost>(this, [](IAppHost*) {});
    }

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
            // Blocks until the generator has exited. Its result is not looked at here; ready()
            // shows whether a database file came out of it.
            QProcess::execute(QStringLiteral(ZVN_SAMPLEDATA_EXE),
                              {QStringLiteral("--scale"), QStringLiteral("20000"), QStringLiteral("--out"), dbPath});
        }
#endif
    }
};

// Labels by position, so the order must match that of createIndexCaches(). The position matters
// beyond the label: BM_LookupName picks its kind of query by comparing the name at the index. A
// further cache would need an entry here, wider DenseRange calls and a higher bound in
// BM_LoadAllResident.
const char* const kNames[] = {"strange-words", "places",     "dates",   "communities", "matenNames",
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
        // Skips the first third and takes the next, but at least two characters: a value of 10
        // gives 3 characters from position 3, and one of 4 gives 2 from position 1.
        return v.mid(v.size() / 3, qMax(2, v.size() / 3));
    }
    // Length is counted in spaces, not characters, and the first of equals is kept. A value
    // without a space never replaces the initial null string, so if no value has two words the
    // typed text is empty.
    QString longest;
    for (int id : ids) {
        const QString v = cache.getValue(id, 0);
        if (v.count(QLatin1Char(' ')) > longest.count(QLatin1Char(' ')))
            longest = v;
    }
    return longest.section(QLatin1Char(' '), 0, 1);
}

// Times build() again and again on one cache that was initialised beforehand. The counters are
// read after the loop and so describe the file and elements left by the last build.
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
    // The result is dropped: this runs init() once outside the timing, so that work needed only
    // the first time does not fall into the loop.
    c.cache(int(state.range(0)));
    for (auto _ : state) {
        Ref<IndexCache> cache = c.cache(int(state.range(0)));
        benchmark::DoNotOptimize(cache->loadOnDemand());
    }
    // Memory of 20 loaded copies, per copy.
    const long before = residentKb();
    const double heapBefore = heapBytes();
    // Keeps all the copies alive until both readings are taken. One copy may be too small to move
    // the resident size by a page, so the growth of 20 is measured and divided.
    QList<Ref<IndexCache>> kept;
    for (int i = 0; i < 20; ++i) {
        kept.append(c.cache(int(state.range(0))));
        kept.last()->loadOnDemand();
    }
    state.counters["heap_bytes_per_copy"] = (heapBytes() - heapBefore) / 20.0;
    state.counters["resident_kb_per_copy"] = double(residentKb() - before) / 20.0;
}
BENCHMARK(BM_Load)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

// Times creating, initialising and loading all nine caches together. Two counters differ in kind:
// resident_kb is the size of the whole process at the end, while heap_bytes_all_nine is the growth
// within the last iteration.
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
        // Reading the heap statistics is work of its own, so the clock is stopped around both
        // readings. The second is taken while the list still holds the caches; they are released
        // at the end of the iteration, with the clock running again.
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

// The places look-up at a realistic size: 100,000 places made from the words of
// the corpus's narrator names, a third with a second name form, some written with
// harakat. The reference is what a user would write in SQL for the same match:
// a table of every name and form with the harakat removed, and LIKE over it.
struct ManyPlaces {
    // Holds the copied database as well as whatever files the places cache asks its host for.
    QTemporaryDir dir;
    QString dbPath;
    Ref<IndexCache> cache;
    QString typed;
    bool ok = false;

    class Host : public IAppHost {
    public:
        QString folder, path;
        QString dataFile(const QString& name) const override { return folder + QLatin1Char('/') + name; }
        QSqlDatabase database() override
        {
            // A connection name of its own, since "bench-ngram" is already tied to the corpus's
            // file and this host must open the copy.
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench-places"), false);
            if (!db.isValid()) {
                zvn::sql::registerSqliteDriver();
                db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()),
                                               QStringLiteral("bench-places"));
                db.setDatabaseName(path);
            }
            if (!db.isOpen())
                db.open();
            return db;
        }
        void writeLog(const QString& line) override { qWarning("%s", qPrintable(line)); }
    } host;

    ManyPlaces()
    {
        Corpus& c = Corpus::get();
        if (!c.ready())
            return;
        dbPath = dir.filePath(QStringLiteral("6.bin"));
        // The rows below are deleted and replaced, so this works on a copy and leaves the corpus
        // as the other benchmarks expect it. Any early return leaves ok false, which makes both
        // places benchmarks skip.
        if (!QFile::copy(c.dbPath, dbPath))
            return;
        host.folder = dir.path();
        host.path = dbPath;
        QSqlDatabase db = host.database();
        QSqlQuery q(db);
        QStringList words;
        q.exec(QStringLiteral("select Name from dtPersons"));
        while (q.next()) {
            for (const QString& w : q.value(0).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Words of one or two characters are dropped and each word is kept once, so
                // frequent words are not drawn more often than rare ones.
                if (w.size() > 2 && !words.contains(w))
                    words.append(w);
            }
        }
        const QStringList kinds{"وادي", "جبل", "بئر", "قرية", "حصن", "عين", "سوق", "دار", "شعب", "ماء"};
        const int n = 100000;
        if (words.size() < 40)
            return;
        // One transaction around all the changes. Without it SQLite would commit each of the
        // several hundred thousand inserts separately, which would make the set-up very slow.
        db.transaction();
        q.exec(QStringLiteral("delete from dtPlaces2"));
        q.exec(QStringLiteral("delete from dtPlacesForms"));
        q.exec(QStringLiteral(
            "delete from dtRelations where IndexID = (select IndexID from dtIndices where IndexName = 'places')"));
        q.exec(QStringLiteral("create table dtBenchPlaceText (PlaceID INTEGER NOT NULL, Text TEXT NOT NULL)"));
        QSqlQuery place(db), form(db), rel(db), plain(db);
        place.prepare(QStringLiteral("insert into dtPlaces2 (PlaceID, Name) values (?, ?)"));
        form.prepare(QStringLiteral("insert into dtPlacesForms (PlaceID, PlaceForm) values (?, ?)"));
        rel.prepare(QStringLiteral("insert into dtRelations (TextNumber, IndexID, EntityID, RangeStart, RangeEnd) "
                                   "values (1, (select IndexID from dtIndices where IndexName = 'places'), ?, 0, 0)"));
        plain.prepare(QStringLiteral("insert into dtBenchPlaceText (PlaceID, Text) values (?, ?)"));
        // A linear congruential generator with a fixed seed, so every run draws the same numbers.
        // Arithmetic wraps at 32 bits, and the low 8 bits are dropped because they are the least
        // random. The first draw is (7 * 1664525 + 1013904223) >> 8 = 4006077.
        quint32 seed = 7;
        auto next = [&seed]() { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int id = 1; id <= n; ++id) {
            QString name = kinds.at(int(next() % quint32(kinds.size()))) + QLatin1Char(' ')
                           + words.at(int(next() % quint32(words.size()))) + QLatin1Char(' ')
                           + words.at(int(next() % quint32(words.size())));
            if (id % 7 == 0)
                name.insert(1, QChar(0x064E)); // a fatha after the first letter
            // Values bind by position, and exec() starts the positions over, so each round has to
            // bind every placeholder again in the order of the statement.
            place.addBindValue(id);
            place.addBindValue(name);
            place.exec();
            rel.addBindValue(id);
            rel.exec();
            plain.addBindValue(id);
            plain.addBindValue(zvn::removeDiacritics(name));
            plain.exec();
            if (id % 3 == 0) {
                // The second form swaps the first word for another and keeps the rest. A fatha
                // added above sits in that first word, so for id 21, divisible by both 7 and 3,
                // the name carries it and the form does not.
                const QString other = words.at(int(next() % quint32(words.size()))) + QLatin1Char(' ')
                                      + name.section(QLatin1Char(' '), 1);
                form.addBindValue(id);
                form.addBindValue(other);
                form.exec();
                // A form is a further row under the same PlaceID, so the plain table ends with
                // 100,000 names and 33,333 forms.
                plain.addBindValue(id);
                plain.addBindValue(zvn::removeDiacritics(other));
                plain.exec();
            }
        }
        db.commit();
        // Position 1 is "places" in kNames. The host is a member of this object, so the shared
        // pointer must not delete it.
        cache = createIndexCaches(std::shared_ptr<IAppHost>(&host, [](IAppHost*) {})).at(1);
        ok = cache->init() && cache->loadOnDemand();
        // A word that names about one place in a hundred, typed with a kasra.
        typed = words.at(words.size() / 2);
        // The cache is given this text with the mark in it, while the SQL benchmark strips it
        // first; equal hit counts therefore also show that the cache disregards the mark.
        typed.insert(1, QChar(0x0650));
    }
};

ManyPlaces& manyPlaces()
{
    // The benchmark library may call a benchmark function several times while settling on an
    // iteration count; the static keeps the 100,000 places from being generated again each time.
    static ManyPlaces m;
    return m;
}

// Left by the two places benchmarks for main() to compare after the run. A time of 0 means that
// the benchmark did not get as far as measuring. When the library calls a benchmark more than
// once, the last call's values stay.
double placesCacheNs = 0, placesSqlNs = 0;
int placesCacheHits = -1, placesSqlHits = -1;

void BM_Places100k_Cache(benchmark::State& state)
{
    ManyPlaces& m = manyPlaces();
    if (!m.ok) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    const QString field = m.cache->getFieldNames().first();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        placesCacheHits = m.cache->getIDs(m.typed, field).size();
        benchmark::DoNotOptimize(placesCacheHits);
    }
    // The average per iteration from a timer of its own, because the library's own result is not
    // available to main() for the ratio.
    placesCacheNs = double(timer.nsecsElapsed()) / double(state.iterations());
    state.counters["hits"] = placesCacheHits;
}
BENCHMARK(BM_Places100k_Cache)->Unit(benchmark::kMillisecond);

void BM_Places100k_SqlInstr(benchmark::State& state)
{
    ManyPlaces& m = manyPlaces();
    if (!m.ok) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    QSqlQuery q(m.host.database());
    q.setForwardOnly(true);
    // A place can match through both its name and its second form; distinct counts it once, so the
    // hits are places and can be compared with the cache's.
    q.prepare(QStringLiteral("select distinct PlaceID from dtBenchPlaceText where instr(Text, ?) > 0"));
    const QString pattern = zvn::removeDiacritics(m.typed);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        q.addBindValue(pattern);
        q.exec();
        placesSqlHits = 0;
        // Every row is stepped through, since SQLite finds matches as it is asked for them:
        // stopping early would time only part of the scan.
        while (q.next())
            ++placesSqlHits;
    }
    placesSqlNs = double(timer.nsecsElapsed()) / double(state.iterations());
    state.counters["hits"] = placesSqlHits;
}
BENCHMARK(BM_Places100k_SqlInstr)->Unit(benchmark::kMillisecond);

void BM_LookupName(benchmark::State& state)
{
    Corpus& c = Corpus::get();
    if (!c.ready()) {
        state.SkipWithError("no scaled corpus");
        return;
    }
    const int index = int(state.range(0));
    Ref<IndexCache> cache = c.cache(index);
    // Only this cache is probed with a sequence of whole words; the others get a piece from the
    // middle of a value.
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
    state.counters["us"] = ns / 1000;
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
        // The grouping below only compares neighbouring rows, so the sort is what keeps a chain's
        // entries together and in order.
        q.exec(QStringLiteral("select r.TextNumber, e.ChainID, e.PersonID from dtSanadChainRel r "
                              "join dtSanadChainEntries e on e.ChainID = r.ChainID "
                              "order by r.TextNumber, r.OrderNumber, e.OrderN"));
        int lastText = -1, lastChain = -1;
        while (q.next()) {
            const int text = q.value(0).toInt(), chain = q.value(1).toInt();
            // A change of text or chain starts a new sequence: rows (5,1,a), (5,1,b), (5,2,c),
            // (6,2,d) become 5:[a,b], 5:[c] and 6:[d]. The starting values of -1 make the first
            // row open one, so last() has an element to append to.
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
        // A fresh index per iteration, so each one times a full build. Several chains of one text
        // are added under the same text number.
        NGram<int> index;
        for (const auto& chain : s.chains)
            index.add(chain.first, chain.second);
        // Saving is done only to learn the stream size and is kept out of the time. The bytes are
        // cleared first, so the counter shows one index and not the sum of all iterations.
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
    // The first three ids of a chain that was just indexed, so the sequence is known to occur. A
    // shorter chain gives a shorter probe.
    const QList<int> probe = s.chains.first().second.mid(0, 3);
    int hits = 0;
    for (auto _ : state) {
        hits = index.find(probe).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_ChainPhraseFind)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Needs both measurements, so a run filtered to one of them, or without a corpus, prints no
    // comparison. A ratio below 1 means the cache was faster: 2 ms against 20 ms prints 0.10.
    // Differing hit counts are flagged because the two times would then not be for the same
    // answer.
    if (placesCacheNs > 0 && placesSqlNs > 0)
        std::printf("places look-up over 100,000 places: cache %.2f ms (%d hits), SQL instr() over the stripped names "
                    "and forms %.2f ms (%d hits), ratio %.2f%s\n",
                    placesCacheNs / 1e6, placesCacheHits, placesSqlNs / 1e6, placesSqlHits, placesCacheNs / placesSqlNs,
                    placesCacheHits == placesSqlHits ? "" : "  THE HITS DIFFER");
    benchmark::Shutdown();
    return 0;
}
