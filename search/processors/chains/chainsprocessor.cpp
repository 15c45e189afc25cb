/*
 * Finds the chains that hold given narrators and the texts that carry them, and turns both into
 * result rows and displayable lines. backgroundLoad makes the missing cache files and starts load
 * as a job; searches go through waitLoaded before they touch what that job fills. query parses a
 * term, remembers it in queryCache and gives the sets of chains and texts, which getSearchResult
 * expands into one of two row layouts. getViewText later turns a cell into text, taking the
 * remembered query by its key so that chainMarks can highlight the narrators. The helpers at the
 * top join texts to chains, in parallel when the result is large.
 */
#include "search/processors/chains/chainsprocessor.h"

#include "core/checksumfile.h"
#include "core/digits.h"
#include "core/workparts.h"
#include "storage/cache/textdata.h"
#include "storage/db/textruns.h"
#include "query/engine/indexer.h"
#include "query/engine/queryresult.h"
#include "query/engine/relation.h"
#include "query/engine/setpositions.h"
#include "query/ngram/bufferedreader.h"
#include "query/ngram/ngrambuilder.h"
#include "query/ngram/streamcheck.h"
#include "search/processors/chains/chainshost.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "storage/cache/cachefile.h"
#include "storage/cache/connectionscache.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QMutexLocker>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Labels under which the methods below log; they are plain text and play no part in dispatch.
const char kQueryPlace[] =
    "virtual QVariant ChainsProcessor::query(QMap<QString, QString>, Ref<QueryResult>&, Ref<QueryResult>&, QString&)";
const char kResultPlace[] = "virtual QVariant ChainsProcessor::getSearchResult(QList<QMap<QString, QString> >, "
                            "qint32, Ref<QueryResult>, Ref<SearchResult>&, QString&)";
const char kTextChainsPlace[] = "Ref<TextChains> ChainsProcessor::getTextChains(qint32)";
const char kLoadPlace[] = "bool ChainsProcessor::load(QString, QString, bool, bool)";

// Results of at least this many texts are built in parts, on at most kRowThreads threads.
const int kRowsInParts = 65536;
const int kRowThreads = 8;

// Marks for lines that have nothing to highlight: an array with no entries.
Array<Array<int>> noMarks()
{
    return Array<Array<int>>(0);
}

// The rows of a large result are built on at most kRowThreads threads.
void runRowParts(int parts, const std::function<void(int)>& work)
{
    workparts::run(parts, work, kRowThreads);
}

// Parts for a job over `count` items: several a thread, so the threads that run take up the work of
// those that do not.
int partsFor(int count)
{
    // With 16 threads, 70000 items give 4 * 8 = 32 parts; with 3 threads they give 12. At 65535
    // items the job stays in one part.
    return count >= kRowsInParts ? 4 * std::min(workparts::threads(), kRowThreads) : 1;
}

// The person count of each chain found, by chain id: a byte a chain over the found ids' span (0: not
// found, else the count plus one; kWideCount for a count a byte cannot hold, looked up again), a fifth
// of a table of ints, so more of it stays in the caches through the walk. A few chains far apart (a
// rare narrator) take a hash.
class FoundChains {
public:
    static constexpr unsigned kWideCount = 255;

    // Works in two passes: the first finds the lowest and highest id, which decide between table
    // and hash, and the second stores the counts. An empty set leaves flat true with width 0, so
    // countOf answers -1 for any id without touching the null table.
    FoundChains(const QueryResult& chains, const Relation& persons) : persons(persons)
    {
        const SetPositions set(chains);
        int found = 0;
        // The bounds are used in neighbouring pairs, part p running from bounds[p] to bounds[p +
        // 1], so there is one part fewer than there are bounds. Both passes use the same cut.
        const std::vector<int> bounds = set.split(&found, partsFor);
        const int parts = int(bounds.size()) - 1;
        if (found == 0)
            return;
        std::vector<int> los(size_t(parts), 0), his(size_t(parts), -1);
        // A char a part and not vector<bool>, whose packed bits would make parts on different
        // threads write to the same byte.
        std::vector<char> any(size_t(parts), 0);
        runRowParts(parts, [&](int p) {
            int lo = 0, hi = -1;
            // The first id seen must replace the starting lo and hi, not be compared with them: a
            // part holding just id 500 would otherwise report a low of 0.
            bool seen = false;
            set.each(bounds[size_t(p)], bounds[size_t(p) + 1], [&](int at) {
                const int id = set.idAt(at);
                lo = seen ? std::min(lo, id) : id;
                hi = seen ? std::max(hi, id) : id;
                seen = true;
            });
            los[size_t(p)] = lo, his[size_t(p)] = hi, any[size_t(p)] = seen;
        });
        bool seen = false;
        int top = 0;
        for (int p = 0; p < parts; ++p) {
            // A part without ids still has lo 0 and hi -1; merging those would stretch the span
            // down to 0.
            if (!any[size_t(p)])
                continue;
            lo = seen ? std::min(lo, los[size_t(p)]) : los[size_t(p)];
            top = seen ? std::max(top, his[size_t(p)]) : his[size_t(p)];
            seen = true;
        }
        // Taken in 64 bits, since the distance between two ints may not fit an int.
        const qint64 span = qint64(top) - qint64(lo) + 1;
        // The table may take 16 bytes for each chain found, plus 4096. For 100 chains the limit is
        // 5696: ids from 1000 to 6695 still make a table, while a highest id of 6696 sends them to
        // the hash.
        flat = span <= qint64(found) * 16 + 4096;
        if (!flat) {
            // The hash is filled on this thread alone, as QHash does not allow writes from several
            // threads at once.
            set.each(0, set.words(), [&](int at) {
                const int id = set.idAt(at);
                sparse.insert(id, persons.targetCount(id));
            });
            return;
        }
        width = unsigned(span);
        const size_t bytes = size_t(width);
        // The trailing parentheses zero the bytes, and zero is what marks an id within the span as
        // not found.
        table.reset(new unsigned char[bytes]());
        unsigned char* cells = table.get();
        const int base = lo;
        const int* offsets = persons.offsets.data();
        const int rows = persons.offsets.size(), targets = persons.targets.size();
        runRowParts(parts, [&, cells, base, offsets, rows, targets](int p) {
            set.each(bounds[size_t(p)], bounds[size_t(p) + 1], [&](int at) {
                const int id = set.idAt(at);
                const int row = persons.rowOf(id);
                // A row ends where the next one starts, and the last row ends with the targets.
                // With offsets 0, 3, 5 and 9 targets, row 1 has 2 persons and row 2 has 4. A chain
                // without a row counts 0, which still differs from not found.
                const int count = row < 0 ? 0 : (row + 1 < rows ? offsets[row + 1] : targets) - offsets[row];
                const unsigned slot = unsigned(id) - unsigned(base);
                // A chain of 3 persons is stored as 4 and one of 253 as 254. From 254 persons on
                // the cell is 255, and countOf asks the relation again.
                const unsigned cell = std::min(unsigned(std::max(count, 0)) + 1, kWideCount);
                cells[slot] = (unsigned char)cell;
            });
        });
    }

    // Changes no answer, it just warms the cache. The width test keeps it off addresses outside
    // the table, and the hash has nothing to fetch.
    void prefetch(int c) const
    {
        const unsigned at = unsigned(c) - unsigned(lo);
        if (flat && at < width)
            __builtin_prefetch(table.get() + at);
    }

    // The person count of chain c, or -1 when it was not found.
    int countOf(int c) const
    {
        if (!flat)
            return sparse.value(c, -1);
        // The unsigned subtraction lets one comparison cover both ends: with lo 100 and width 50,
        // id 99 wraps to 4294967295 and id 150 gives 50, and both fail the test.
        const unsigned at = unsigned(c) - unsigned(lo);
        const unsigned cell = at < width ? table[at] : 0u;
        // Cell 0 becomes -1 here, so the not-found answer needs no branch of its own.
        return Q_UNLIKELY(cell == kWideCount) ? persons.targetCount(c) : int(cell) - 1;
    }

private:
    // Held by reference and read again for wide counts, so the relation must outlive this object.
    const Relation& persons;
    bool flat = true;
    int lo = 0;
    // Size of the table in cells; it stays 0 when nothing was found or when the hash is in use.
    unsigned width = 0;
    std::unique_ptr<unsigned char[]> table;
    QHash<int, int> sparse;
};

// Three parallel columns: index i in each belongs to the same row. lines holds the chain's person
// count, which is the number of lines its cell shows.
struct ChainRows {
    Array<int> chains, texts, lines;
};

// One row per chain found among each text's chains, in the texts' order and each text's own chain
// order. A large result is walked in a few parts at once, each over a run of texts, joined in order,
// so the rows are those of one walk.
ChainRows chainRows(const QueryResult& texts, const QueryResult& chains, const Relation& textToChains,
                    const Relation& chainToPersons)
{
    // Built before the parts start and only read by them, so they share it without a lock.
    const FoundChains found(chains, chainToPersons);
    const SetPositions set(texts);
    int textCount = 0;
    const std::vector<int> bounds = set.split(&textCount, partsFor);
    const int parts = int(bounds.size()) - 1;

    // Every chain tested is written and kept only when found, so the loop has no branch on the
    // answer; a part's buffers hold the most rows its walk can give (every chain of its texts).
    struct Part {
        // found, owners and lines are parallel; the first n entries are the part's finished rows,
        // and what lies beyond is left over from the walk.
        std::unique_ptr<int[]> found, owners, lines;
        size_t n = 0;
    };
    std::vector<Part> built(static_cast<size_t>(parts));
    runRowParts(parts, [&](int index) {
        const int from = bounds[size_t(index)], to = bounds[size_t(index) + 1];
        // The first walk adds up the chains of the part's texts, so that the second can write
        // through raw pointers without growing a buffer.
        size_t capacity = 0;
        set.each(from, to, [&](int at) {
            const int* first = nullptr;
            capacity += size_t(textToChains.targetsOf(set.idAt(at), first));
        });
        Part& part = built[size_t(index)];
        part.found.reset(new int[capacity + 1]);
        part.owners.reset(new int[capacity + 1]);
        part.lines.reset(new int[capacity + 1]);
        int* foundOut = part.found.get();
        int* ownersOut = part.owners.get();
        int* linesOut = part.lines.get();
        size_t tested = 0;
        // Lists each chain of each text next to its text. Laying them out flat first is what lets
        // the test loop look ahead across the border between two texts.
        set.each(from, to, [&](int at) {
            const int owner = set.idAt(at);
            const int* first = nullptr;
            const int m = textToChains.targetsOf(owner, first);
            for (int k = 0; k < m; ++k) {
                foundOut[tested + size_t(k)] = first[k];
                ownersOut[tested + size_t(k)] = owner;
            }
            tested += size_t(m);
        });
        // The chains' cells are scattered: each is fetched a few chains ahead of its test.
        const size_t ahead = 16;
        size_t n = 0;
        for (size_t j = 0; j < tested; ++j) {
            if (j + ahead < tested)
                found.prefetch(foundOut[j + ahead]);
            // The chain and its text are read before the write below, because that write may land
            // on the same slot.
            const int c = foundOut[j];
            const int owner = ownersOut[j];
            const int persons = found.countOf(c);
            // Compacts in place: n never passes j, so a write reaches only slots already read. For
            // chains 7, 8, 9 with counts 3, -1, 2, chain 8 is written to slot 1, n stays 1, and
            // chain 9 then overwrites it, leaving two rows.
            foundOut[n] = c;
            ownersOut[n] = owner;
            linesOut[n] = persons;
            n += persons >= 0 ? 1 : 0;
        }
        part.n = n;
    });

    // Each part's start is the sum of the rows before it: parts of 5, 0 and 7 rows start at 0, 5
    // and 5, and the total is 12. The parts can then copy at the same time without overlapping.
    size_t n = 0;
    std::vector<size_t> starts;
    for (const Part& part : built) {
        starts.push_back(n);
        n += part.n;
    }
    // The cells may start out uninitialized because the copies below fill all n of them.
    const Array<int>::Uninitialized whole;
    ChainRows rows{Array<int>(int(n), whole), Array<int>(int(n), whole), Array<int>(int(n), whole)};
    int* chainOut = rows.chains.data();
    int* textOut = rows.texts.data();
    int* linesOut = rows.lines.data();
    runRowParts(parts, [&](int p) {
        const Part& part = built[size_t(p)];
        if (part.n == 0)
            return;
        std::memcpy(chainOut + starts[size_t(p)], part.found.get(), sizeof(int) * part.n);
        std::memcpy(textOut + starts[size_t(p)], part.owners.get(), sizeof(int) * part.n);
        std::memcpy(linesOut + starts[size_t(p)], part.lines.get(), sizeof(int) * part.n);
    });
    return rows;
}
} // namespace

// services is kept as a plain pointer and never deleted here. It must outlive this object, since
// the load job uses it too and the destructor waits for that job.
ChainsProcessor::ChainsProcessor(IProcessorHost* app, IChainsHost* services, const CatalogueNames& names,
                                 qint32 entityNumber)
    : EntityProcessor(app, names.chains, entityNumber), services(services), textName(names.text),
      chainsPersons(names.chainsPersons), chainsPersonsInverse(names.chainsPersonsInverse),
      textChains(names.textChains), textChainsInverse(names.textChainsInverse), textConnections(names.textConnections),
      connectionsText(names.connectionsText)
{
}

ChainsProcessor::~ChainsProcessor()
{
    // The job writes this object's index and names.
    loadFuture.waitForFinished();
}

// Missing files are built on the calling thread, and only the reading runs as a job. A true answer
// means the job was started; whether it succeeded is learned from waitLoaded.
bool ChainsProcessor::backgroundLoad()
{
    const QString chainsPath = services->dataFile(QStringLiteral("chains.ng"));
    if (!QFile::exists(chainsPath) && !buildChainsIndex(services->database(), chainsPath))
        return false;
    const QString personsPath = services->dataFile(QStringLiteral("persons.map"));
    // buildPersonsMap also fills personNames, so it has to finish before the job that writes the
    // same map is started.
    if (!QFile::exists(personsPath) && !buildPersonsMap(services->database(), personsPath))
        return false;
    loadFuture = QtConcurrent::run(this, &ChainsProcessor::load, chainsPath, personsPath, false, false);
    services->addBackgroundTask(QStringLiteral("ChainsProcessor::backgroundLoad"), loadFuture);
    return true;
}

namespace {
// One run of chains as read: each chain's id and length, then its narrators.
struct ChainsRun {
    // lengths runs parallel to chains, and its sum is the size of persons. The rows (7, 12), (7,
    // 30), (9, 12) give chains 7, 9, lengths 2, 1 and persons 12, 30, 12.
    std::vector<int> chains, lengths, persons;
};
} // namespace

// Returns false when a query or the write fails, and the callers then stop loading. It touches no
// member, so it can run without a processor.
bool ChainsProcessor::buildChainsIndex(IChainsHost* services, QSqlDatabase db, const QString& path)
{
    const QString place = QStringLiteral("bool ChainsProcessor::buildChainsIndex(QSqlDatabase, QString)");
    QElapsedTimer timer;
    timer.start();
    QVector<qint32> keys;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select distinct ChainID from dtSanadChainEntries order by ChainID"))) {
            // An empty index written now would never be rebuilt.
            services->logMessage(place, q.lastError().text());
            return false;
        }
        while (q.next())
            keys.append(q.value(0).toInt());
    }
    // Read in runs of chains on all cores, added in chain order: the index is
    // the one a single pass over the ordered rows gives.
    NGramBuilder<int> index;
    // The runs are read on several threads, and a failing one stores its message here under the
    // lock; the last to fail is the one logged.
    QMutex errorLock;
    QString error;
    // Runs are bounded by chain ids with both ends included, so the rows of one chain are all read
    // by the same run.
    const bool read = textruns::forRuns<ChainsRun>(
        services, textruns::cut(services, keys, 20000),
        [&](QSqlDatabase& runDb, qint32 first, qint32 last, ChainsRun* run) {
            QSqlQuery q(runDb);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("select ChainID, PersonID from dtSanadChainEntries where ChainID between ? and ? "
                                     "order by ChainID, OrderN"));
            q.addBindValue(first);
            q.addBindValue(last);
            if (!q.exec()) {
                QMutexLocker hold(&errorLock);
                error = q.lastError().text();
                return false;
            }
            while (q.next()) {
                const int chain = q.value(0).toInt();
                // Comparing with the last chain is enough because the rows come ordered by chain.
                // The order by OrderN within a chain matters as well: it gives the sequence that
                // consecutive searches match.
                if (run->chains.empty() || run->chains.back() != chain) {
                    run->chains.push_back(chain);
                    run->lengths.push_back(0);
                }
                ++run->lengths.back();
                run->persons.push_back(q.value(1).toInt());
            }
            return true;
        },
        [&index](ChainsRun& run) {
            // The pointer steps through the joined narrators by each chain's length, so every
            // chain is added with exactly its own.
            const int* persons = run.persons.data();
            for (size_t i = 0; i < run.chains.size(); ++i) {
                index.add(run.chains[i], persons, run.lengths[i]);
                persons += run.lengths[i];
            }
            return true;
        });
    if (!read) {
        services->logMessage(place, error);
        return false;
    }
    const qint64 counted = timer.elapsed();
    const bool written = cachefile::writeStreamed(path, [&index](QDataStream& out) { index.save(out); });
    services->logMessage(place, QStringLiteral("%1 chains read and counted in %2 ms, written in %3 ms")
                                    .arg(keys.size())
                                    .arg(counted)
                                    .arg(timer.elapsed() - counted));
    return written;
}

// Fills personNames as well as the file. It runs either before the load job starts or inside it,
// which is why the map needs no lock. If the query fails the map is left empty.
bool ChainsProcessor::buildPersonsMap(QSqlDatabase db, const QString& path)
{
    personNames.clear();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("select PersonID, Name from dtPersons order by PersonID"))) {
        services->logMessage(QStringLiteral("bool ChainsProcessor::buildPersonsMap(QSqlDatabase, QString)"),
                             q.lastError().text());
        return false;
    }
    while (q.next())
        personNames.insert(q.value(0).toInt(), q.value(1).toString());
    const QMap<int, QString> names = personNames;
    return cachefile::writeStreamed(path, [&names](QDataStream& out) {
        zvn::writeById(out, names, [](QDataStream& o, const QString& name) { o << name; });
    });
}

// The status is checked after each name, so a file that ends within a name is refused, and so is
// one with bytes left over after the last name.
bool ChainsProcessor::readPersonsMap(QDataStream& in, QMap<int, QString>& names)
{
    const bool ok = zvn::readById(in, names, [](QDataStream& i, QString& name) {
        if (!zvn::countFits(i, 1, 4))
            return false;
        i >> name;
        return i.status() == QDataStream::Ok;
    });
    return ok && in.atEnd();
}

// The chains are read first, and if they fail the persons are not attempted. Each skip flag leaves
// its file and its member untouched.
bool ChainsProcessor::load(const QString& chainsPath, const QString& personsPath, bool skipChains, bool skipPersons)
{
    // A file that is there but damaged is derived data: build it again from the
    // database (on this thread's connection) and read it once more.
    // Each file is parsed as it is read with its running sum, never held
    // whole, and taken only when the sum matches at its end.
    auto readFile = [this](const QString& path,
                           const std::function<bool(QDataStream&, const std::shared_ptr<const MappedFile>&)>& read,
                           const std::function<bool(QSqlDatabase, const QString&)>& rebuild) {
        // At most two reads: a first failure rebuilds the file and tries again, a second one gives
        // up without another rebuild.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A missing file is not built here; backgroundLoad has made both files before it
            // starts the job.
            if (!QFile::exists(path))
                return false;
            checksum::SummingReader reader;
            if (reader.open(path)) {
                // The mapping goes to the chains index along with the stream; the persons reader
                // ignores it.
                const std::shared_ptr<const MappedFile> mapped = MappedFile::mapWhole(path);
                zvn::BufferedReader buffered(&reader);
                QDataStream in(&buffered);
                zvn::setCacheStreamFormat(in);
                if (read(in, mapped) && in.status() == QDataStream::Ok && in.atEnd() && reader.matches())
                    return true;
            }
            services->logMessage(QLatin1String(kLoadPlace),
                                 QStringLiteral("%1 is damaged; building it again").arg(path));
            if (attempt > 0 || !rebuild(services->database(), path))
                return false;
        }
        return false;
    };
    if (!skipChains) {
        const bool ok = readFile(
            chainsPath,
            [this](QDataStream& in, const std::shared_ptr<const MappedFile>& mapped) {
                // A failed read leaves the index empty, so a second attempt starts afresh.
                return chainsIndex.load(in, mapped);
            },
            [this](QSqlDatabase db, const QString& path) { return buildChainsIndex(db, path); });
        if (!ok)
            return false;
    }
    if (!skipPersons) {
        const bool ok = readFile(
            personsPath,
            [this](QDataStream& in, const std::shared_ptr<const MappedFile>&) {
                return readPersonsMap(in, personNames);
            },
            [this](QSqlDatabase db, const QString& path) { return buildPersonsMap(db, path); });
        if (!ok)
            return false;
    }
    return true;
}

// Blocks until the job ends, then tells whether it succeeded. Callers must stop on false, as the
// index and the names may then be empty or partly read.
bool ChainsProcessor::waitLoaded(const QString& where)
{
    loadFuture.waitForFinished();
    // A future that never ran a job (before backgroundLoad) has no result.
    const bool loaded = !loadFuture.isCanceled() && loadFuture.resultCount() > 0 && loadFuture.result();
    if (!loaded)
        services->logMessage(where, QStringLiteral("ChainsProcessor not loaded"));
    return loaded;
}

QVariant ChainsProcessor::query(const QueryTerm& term, Ref<QueryResult>& result, QString& title)
{
    const QueryTerm copy = term;
    // This form gives the caller just the texts; the set of chains is dropped on return.
    Ref<QueryResult> own;
    return query(copy, result, own, title);
}

// The answer is an empty string when the term lacks a key or loading failed, and otherwise the
// query's key, even if the relations turn out to be missing. texts and chains are assigned only at
// the very end, so on an earlier return they keep what the caller passed in.
QVariant ChainsProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& chains,
                                QString& title)
{
    QVariant answer = QVariant(QString());
    const QString chainKey = QStringLiteral("chain"), orderKey = QStringLiteral("order"),
                  viewKey = QStringLiteral("view-type");
    if (!term.contains(chainKey) || !term.contains(orderKey) || !term.contains(viewKey))
        return answer;
    if (!waitLoaded(QLatin1String(kQueryPlace)))
        return answer;

    // For order "consequent" and chain "12,30" this gives persons 12 and 30 and the key
    // "consequent//12,30". Empty parts are dropped, so "12,,30" finds the same narrators under a
    // different key.
    ChainQuery q;
    q.consequent = term.value(orderKey) == QLatin1String("consequent");
    const QStringList parts = term.value(chainKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        q.persons.append(parseNumber(part));
    q.key = term.value(orderKey) + QStringLiteral("//") + term.value(chainKey);
    {
        // The lock covers just the insert, so painting is not held up by the search that follows.
        // Repeating a query replaces its entry with an equal one.
        QMutexLocker lock(&queryCacheLock);
        queryCache.insert(q.key, q);
    }

    // A title that comes with the term is used as it is; otherwise one is put together from the
    // narrators' names and the view.
    if (term.contains(QStringLiteral("queryTitle"))) {
        title = term.value(QStringLiteral("queryTitle"));
    } else {
        QStringList names;
        for (int id : qAsConst(q.persons))
            names.append(personName(id));
        QString t = QStringLiteral("فهرس %1 عن (").arg(IndexKindsTable::instance().titleOf(name));
        t += elideText(names.join(QStringLiteral(" - ")));
        t += QStringLiteral(" ) ");
        // Whether the narrators are consecutive is said only for two or more, since it means
        // nothing for one.
        if (q.persons.size() > 1)
            t += q.consequent ? QStringLiteral("متوالٍ ") : QStringLiteral("غير متوالٍ ");
        const QString view = term.value(viewKey);
        if (view == QLatin1String("connections"))
            t += QStringLiteral("برقم الربط");
        else if (view == QLatin1String("hadith"))
            t += QStringLiteral("برقم الحديث");
        title = t;
    }
    answer = QVariant(q.key);

    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> byPerson = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(chainsPersonsInverse);
    const Ref<Relation> toTexts = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(textChainsInverse);
    if (byPerson.isNull() || toTexts.isNull()) {
        services->logMessage(QLatin1String(kQueryPlace), QStringLiteral("the indexer lacks the chain relations"));
        return answer;
    }
    Ref<QueryResult> found;
    if (q.consequent) {
        // Consecutive narrators cannot be found by intersecting sets, which know no order, so the
        // sequence index supplies the chains.
        found = indexer->createEmptyResult(name);
        if (!found.isNull())
            found->addList(chainsIndex.find(q.persons));
    } else {
        // Starts from all chains and keeps those of each narrator in turn: for 12 and 30, the
        // chains of 12 and then those among them that also hold 30. With no narrators the loop
        // does not run and the set stays full.
        found = indexer->createFullResult(name);
        for (int p : qAsConst(q.persons)) {
            if (found.isNull())
                break;
            Array<int> one(1);
            one[0] = p;
            found = found->And(byPerson->Query(one));
        }
    }
    if (found.isNull()) {
        services->logMessage(QLatin1String(kQueryPlace), QStringLiteral("the indexer has no entity \"%1\"").arg(name));
        return answer;
    }
    chains = found;
    texts = toTexts->Query(found->toArray());
    return answer;
}

// Returns an invalid QVariant whenever no result could be made, otherwise the key from query. The
// term's view-type picks the layout: a row per connection and text, or a row per text and chain.
QVariant ChainsProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex,
                                          const Ref<QueryResult>& restriction, Ref<SearchResult>& result,
                                          QString& title)
{
    if (!waitLoaded(QLatin1String(kResultPlace)))
        return QVariant();
    if (termIndex < 0 || termIndex >= terms.size())
        return QVariant();
    const QueryTerm t = terms.at(termIndex);
    Ref<QueryResult> texts, chains;
    const QVariant v = query(t, texts, chains, title);
    // query leaves texts null on each of its failing paths, so this one test covers them all,
    // including those where it returned a key.
    if (texts.isNull())
        return QVariant();
    // Narrowing the texts is enough: the rows below are reached from the texts, so chains found
    // only in other texts drop out.
    if (!restriction.isNull())
        texts = texts->And(restriction);

    const Ref<Indexer> indexer = app->getIndexer();
    // The last argument is the display kind. Kinds 2 and 3 of the connections layout, and kind 1
    // under this processor's own name, match the cases of getViewText.
    auto column = [](const QString& title, const QString& type, qint32 kind) {
        return Ref<ColumnDefinition>(new ColumnDefinition(title, type, kind));
    };
    if (t.value(QStringLiteral("view-type")) == QLatin1String("connections")) {
        const Array<int> textIds = texts->toArray();
        const Ref<Relation> textToConns = indexer->getRelation(textConnections);
        const Ref<Relation> connToTexts = indexer->getRelation(connectionsText);
        if (textToConns.isNull() || connToTexts.isNull()) {
            services->logMessage(QLatin1String(kResultPlace),
                                 QStringLiteral("the indexer lacks the connection relations"));
            return QVariant();
        }
        Array<Ref<ColumnDefinition>> columns(3);
        columns[0] = column(QStringLiteral("كتاب التخريج"), name, 2);
        columns[1] = column(QStringLiteral("رقم الربط"), name, 3);
        columns[2] = column(QStringLiteral("الموطن"), textName, 1);
        result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

        // Counts first and fills after, so the arrays are allocated once. If connection 5 has two
        // of the texts and connection 8 one, n is 3 and the links column reads 5, 5, 8. Texts of a
        // connection that are not in the set give no row.
        const Array<int> conns = textToConns->Query(textIds)->toArray();
        int n = 0;
        for (int i = 0; i < conns.size(); ++i)
            n += connToTexts->countTargetsIn(conns[i], texts);
        Array<int> books(n), links(n), rowsTexts(n);
        int row = 0;
        for (int i = 0; i < conns.size(); ++i) {
            const int copied = connToTexts->copyTargetsIn(conns[i], rowsTexts, row, texts);
            for (int k = 0; k < copied; ++k) {
                // Both columns hold the connection's id; the column kind decides whether it is
                // shown as the index name or as the connection label.
                books[row + k] = conns[i];
                links[row + k] = conns[i];
            }
            row += copied;
        }
        Array<Array<int>> data(3);
        data[0] = books;
        data[1] = links;
        data[2] = rowsTexts;
        result->setData(data, terms, termIndex);
        return v;
    }

    const Ref<Relation> textToChains = indexer->getRelation(textChains);
    const Ref<Relation> chainToPersons = indexer->getRelation(chainsPersons);
    if (textToChains.isNull() || chainToPersons.isNull()) {
        services->logMessage(QLatin1String(kResultPlace), QStringLiteral("the indexer lacks the chain relations"));
        return QVariant();
    }
    Array<Ref<ColumnDefinition>> columns(2);
    columns[0] = column(QStringLiteral("السلسلة"), name, 1);
    columns[1] = column(QStringLiteral("الموطن"), textName, 1);
    result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

    const ChainRows rows = chains.isNull() ? ChainRows{Array<int>(0), Array<int>(0), Array<int>(0)}
                                           : chainRows(*texts, *chains, *textToChains, *chainToPersons);
    Array<Array<int>> data(2);
    data[0] = rows.chains;
    data[1] = rows.texts;
    result->setData(data, terms, termIndex);
    // Line counts belong to rows by position, so they are attached only if the result holds as
    // many rows as were built.
    if (result->data.size() > 0 && result->data[0].size() == rows.lines.size())
        result->lineCounts = rows.lines;
    return v;
}

// A row, column or kind out of range gives an empty text.
HighlightedString ChainsProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    if (result.isNull() || column < 0 || column >= result->data.size() || row < 0 || row >= result->data[column].size())
        return HighlightedString();
    const int id = result->data[column][row];
    switch (kind) {
    case 1: {
        const Ref<Indexer> indexer = app->getIndexer();
        const Ref<Relation> chainToPersons = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(chainsPersons);
        // An unconsecutive query without narrators marks nothing, so if the key is not in the
        // cache the names are still shown, just without highlights.
        ChainQuery q;
        if (!result->queryValues.isEmpty()) {
            // The query is copied out under the lock, which is released before the names are
            // gathered.
            QMutexLocker lock(&queryCacheLock);
            q = queryCache.value(result->queryValues.at(0).toString());
        }
        const Array<int> persons = chainToPersons.isNull() ? Array<int>(0) : chainToPersons->getTargets(id);
        QStringList names;
        for (int i = 0; i < persons.size(); ++i)
            names.append(personName(persons[i]));
        return HighlightedString(names, chainMarks(q, persons, names));
    }
    case 2: {
        const Ref<TextConnection> record = services->textConnection(id);
        if (record.isNull())
            return HighlightedString();
        const Ref<ConnectionIndex> index = services->connectionIndex(record->indexId);
        // A connection whose index is missing still gives one line, an empty one.
        return HighlightedString({index.isNull() ? QString() : index->indexName}, noMarks());
    }
    case 3: {
        const Ref<TextConnection> record = services->textConnection(id);
        if (record.isNull())
            return HighlightedString();
        return HighlightedString({connectionLabel(record->connId, record->isAttached, record->attachmentNumber)},
                                 noMarks());
    }
    default:
        return HighlightedString();
    }
}

// Returns one entry per narrator, aligned with names: a pair for a marked one, an empty array for
// the rest.
Array<Array<int>> ChainsProcessor::chainMarks(const ChainQuery& query, const Array<int>& persons,
                                              const QStringList& names)
{
    const int n = persons.size();
    QVector<bool> marked(n, false);
    if (query.consequent) {
        const int k = query.persons.size();
        int i = 0;
        // The test on k is what ends the loop for an empty query: a run of length 0 would match at
        // once and move i by 0 forever. The second test keeps the comparison inside the chain.
        while (k > 0 && i + k <= n) {
            int j = 0;
            while (j < k && persons[i + j] == query.persons.at(j))
                ++j;
            if (j == k) {
                for (int m = i; m < i + k; ++m)
                    marked[m] = true;
                // Moves past the whole match, so matches do not overlap. In 4, 7, 9, 4, 7 the
                // query 4, 7 marks places 0, 1, 3 and 4; in 5, 5, 5 the query 5, 5 marks the first
                // two.
                i += k;
            } else {
                ++i;
            }
        }
    } else {
        for (int i = 0; i < n; ++i)
            marked[i] = query.persons.contains(persons[i]);
    }
    Array<Array<int>> marks(n);
    for (int i = 0; i < n; ++i) {
        if (marked[i]) {
            // The pair covers the whole name: a name of 6 characters gives 0 and 6.
            Array<int> whole(2);
            whole[0] = 0;
            whole[1] = i < names.size() ? names.at(i).size() : 0;
            marks[i] = whole;
        } else {
            marks[i] = Array<int>(0);
        }
    }
    return marks;
}

Ref<HitMarks> ChainsProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    if (result.isNull() || result->termIndex < 0 || result->termIndex >= result->terms.size())
        return Ref<HitMarks>();
    const QueryTerm t = result->terms.at(result->termIndex);
    // The text's column depends on the layout getSearchResult built: last of three for
    // connections, last of two for chains. A change to the columns there must be followed here.
    const int column = t.value(QStringLiteral("view-type")) == QLatin1String("connections") ? 2 : 1;
    if (column >= result->data.size() || row < 0 || row >= result->data[column].size())
        return Ref<HitMarks>();
    return Ref<HitMarks>(new HitMarks(name, result->data[column][row]));
}

QString ChainsProcessor::getResultEntityType()
{
    // Rows stand for texts in both layouts, so the result's entity is the text and not the chain.
    return textName;
}

// Never returns null: if loading failed or a relation is missing, the answer carries the text
// number and no chains.
Ref<TextChains> ChainsProcessor::getTextChains(qint32 textNumber)
{
    Ref<TextChains> answer(new TextChains(textNumber));
    if (!waitLoaded(QLatin1String(kTextChainsPlace)))
        return answer;
    const Ref<Indexer> indexer = app->getIndexer();
    const Ref<Relation> textToChains = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(textChains);
    const Ref<Relation> chainToPersons = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(chainsPersons);
    if (textToChains.isNull() || chainToPersons.isNull())
        return answer;
    const Array<int> chainIds = textToChains->getTargets(textNumber);
    for (int i = 0; i < chainIds.size(); ++i) {
        const Array<int> persons = chainToPersons->getTargets(chainIds[i]);
        QStringList names;
        // An id without a name adds an empty string, so the list keeps one entry per narrator in
        // chain order.
        for (int k = 0; k < persons.size(); ++k)
            names.append(personName(persons[k]));
        answer->chains.append(names);
    }
    return answer;
}
