#include "search/processors/chains/chainsprocessor.h"

#include "core/checksumfile.h"
#include "core/digits.h"
#include "storage/cache/textdata.h"
#include "storage/db/textruns.h"
#include "query/engine/indexer.h"
#include "query/ngram/bufferedreader.h"
#include "query/ngram/ngrambuilder.h"
#include "query/ngram/streamcheck.h"
#include "search/processors/chains/chainshost.h"
#include "search/processors/processorhost.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "storage/cache/cachefile.h"
#include "storage/cache/connectionscache.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {
const char kQueryPlace[] =
    "virtual QVariant ChainsProcessor::query(QMap<QString, QString>, Ref<QueryResult>&, Ref<QueryResult>&, QString&)";
const char kResultPlace[] = "virtual QVariant ChainsProcessor::getSearchResult(QList<QMap<QString, QString> >, "
                            "qint32, Ref<QueryResult>, Ref<SearchResult>&, QString&)";
const char kTextChainsPlace[] = "Ref<TextChains> ChainsProcessor::getTextChains(qint32)";
const char kLoadPlace[] = "bool ChainsProcessor::load(QString, QString, bool, bool)";

// Results of at least this many texts are built in parts on the row pool.
const int kRowsInParts = 65536;

// Threads of their own for building rows, so loading jobs on the global pool never hold a search.
QThreadPool& rowPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(1, std::min(QThread::idealThreadCount(), 4) - 1));
        return true;
    }();
    (void)sized;
    return pool;
}

Array<Array<int>> noMarks()
{
    return Array<Array<int>>(0);
}

// Serialises into memory, then hands the bytes to the cache writer, which puts
// them into place only once they are all on disk.
template <typename Fill>
bool writeDerivedFile(const QString& path, Fill fill)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        zvn::setCacheStreamFormat(out);
        fill(out);
        if (out.status() != QDataStream::Ok)
            return false;
    }
    return cachefile::writeWhole(path, bytes);
}
} // namespace

ChainsProcessor::ChainsProcessor(IProcessorHost* app, IChainsHost* services, const CatalogueNames& names,
                                 qint32 entityNumber)
    : EntityProcessor(app, names.chains, entityNumber),
      services(services),
      textName(names.text),
      chainsPersons(names.chainsPersons),
      chainsPersonsInverse(names.chainsPersonsInverse),
      textChains(names.textChains),
      textChainsInverse(names.textChainsInverse),
      textConnections(names.textConnections),
      connectionsText(names.connectionsText)
{
}

ChainsProcessor::~ChainsProcessor()
{
    // The job writes this object's index and names.
    loadFuture.waitForFinished();
}

bool ChainsProcessor::backgroundLoad()
{
    const QString chainsPath = services->dataFile(QStringLiteral("chains.ng"));
    if (!QFile::exists(chainsPath) && !buildChainsIndex(services->database(), chainsPath))
        return false;
    const QString personsPath = services->dataFile(QStringLiteral("persons.map"));
    if (!QFile::exists(personsPath) && !buildPersonsMap(services->database(), personsPath))
        return false;
    loadFuture = QtConcurrent::run(this, &ChainsProcessor::load, chainsPath, personsPath, false, false);
    services->addBackgroundTask(QStringLiteral("ChainsProcessor::backgroundLoad"), loadFuture);
    return true;
}

namespace {
// One run of chains as read: each chain's id and length, then its narrators.
struct ChainsRun {
    std::vector<int> chains, lengths, persons;
};
} // namespace

bool ChainsProcessor::buildChainsIndex(QSqlDatabase db, const QString& path)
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
    QMutex errorLock;
    QString error;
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
    const bool written = writeDerivedFile(path, [&index](QDataStream& out) { index.save(out); });
    services->logMessage(place, QStringLiteral("%1 chains read and counted in %2 ms, written in %3 ms")
                                    .arg(keys.size())
                                    .arg(counted)
                                    .arg(timer.elapsed() - counted));
    return written;
}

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
    return writeDerivedFile(path, [&names](QDataStream& out) {
        zvn::writeById(out, names, [](QDataStream& o, const QString& name) { o << name; });
    });
}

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

bool ChainsProcessor::load(const QString& chainsPath, const QString& personsPath, bool skipChains, bool skipPersons)
{
    // A file that is there but damaged is derived data: build it again from the
    // database (on this thread's connection) and read it once more.
    // Each file is parsed as it is read with its running sum, never held
    // whole, and taken only when the sum matches at its end.
    auto readFile = [this](const QString& path,
                           const std::function<bool(QDataStream&, const std::shared_ptr<const zvn::MappedFile>&)>& read,
                           const std::function<bool(QSqlDatabase, const QString&)>& rebuild) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!QFile::exists(path))
                return false;
            checksum::SummingReader reader;
            if (reader.open(path)) {
                const std::shared_ptr<const zvn::MappedFile> mapped = zvn::MappedFile::open(path);
                zvn::BufferedReader buffered(&reader);
                QDataStream in(&buffered);
                zvn::setCacheStreamFormat(in);
                if (read(in, mapped) && in.status() == QDataStream::Ok && in.atEnd() && reader.matches())
                    return true;
            }
            services->logMessage(QLatin1String(kLoadPlace), QStringLiteral("%1 is damaged; building it again").arg(path));
            if (attempt > 0 || !rebuild(services->database(), path))
                return false;
        }
        return false;
    };
    if (!skipChains) {
        const bool ok = readFile(
            chainsPath,
            [this](QDataStream& in, const std::shared_ptr<const zvn::MappedFile>& mapped) {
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
            [this](QDataStream& in, const std::shared_ptr<const zvn::MappedFile>&) {
                return readPersonsMap(in, personNames);
            },
            [this](QSqlDatabase db, const QString& path) { return buildPersonsMap(db, path); });
        if (!ok)
            return false;
    }
    return true;
}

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
    Ref<QueryResult> own;
    return query(copy, result, own, title);
}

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

    ChainQuery q;
    q.consequent = term.value(orderKey) == QLatin1String("consequent");
    const QStringList parts = term.value(chainKey).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        q.persons.append(parseNumber(part));
    q.key = term.value(orderKey) + QStringLiteral("//") + term.value(chainKey);
    queryCache.insert(q.key, q);

    if (term.contains(QStringLiteral("queryTitle"))) {
        title = term.value(QStringLiteral("queryTitle"));
    } else {
        QStringList names;
        for (int id : qAsConst(q.persons))
            names.append(personName(id));
        QString t = QStringLiteral("فهرس %1 عن (").arg(IndexKindsTable::instance().titleOf(name));
        t += elideText(names.join(QStringLiteral(" - ")));
        t += QStringLiteral(" ) ");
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
        found = indexer->createEmptyResult(name);
        if (!found.isNull())
            found->addList(chainsIndex.find(q.persons));
    } else {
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
    if (texts.isNull())
        return QVariant();
    if (!restriction.isNull())
        texts = texts->And(restriction);

    const Ref<Indexer> indexer = app->getIndexer();
    auto column = [](const QString& title, const QString& type, qint32 kind) {
        return Ref<ColumnDefinition>(new ColumnDefinition(title, type, kind));
    };
    const Array<int> textIds = texts->toArray();

    if (t.value(QStringLiteral("view-type")) == QLatin1String("connections")) {
        const Ref<Relation> textToConns = indexer->getRelation(textConnections);
        const Ref<Relation> connToTexts = indexer->getRelation(connectionsText);
        if (textToConns.isNull() || connToTexts.isNull()) {
            services->logMessage(QLatin1String(kResultPlace), QStringLiteral("the indexer lacks the connection relations"));
            return QVariant();
        }
        Array<Ref<ColumnDefinition>> columns(3);
        columns[0] = column(QStringLiteral("كتاب التخريج"), name, 2);
        columns[1] = column(QStringLiteral("رقم الربط"), name, 3);
        columns[2] = column(QStringLiteral("الموطن"), textName, 1);
        result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

        const Array<int> conns = textToConns->Query(textIds)->toArray();
        int n = 0;
        for (int i = 0; i < conns.size(); ++i)
            n += connToTexts->countTargetsIn(conns[i], texts);
        Array<int> books(n), links(n), rowsTexts(n);
        int row = 0;
        for (int i = 0; i < conns.size(); ++i) {
            const int copied = connToTexts->copyTargetsIn(conns[i], rowsTexts, row, texts);
            for (int k = 0; k < copied; ++k) {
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

    // The chains found, as a flat table over their id span holding each one's person count (-1: not
    // found): each text's chains are then tested with one load, with no look-up in the chain entity.
    const Array<int> chainIds = chains->toArray();
    const int* cid = chainIds.data();
    int lo = 0, hi = -1;
    for (int i = 0; i < chainIds.size(); ++i) {
        lo = i == 0 ? cid[i] : std::min(lo, cid[i]);
        hi = i == 0 ? cid[i] : std::max(hi, cid[i]);
    }
    // A few chains far apart (a rare narrator) take a hash instead of a wide table.
    const qint64 span = qint64(hi) - qint64(lo) + 1;
    const bool flat = span <= qint64(chainIds.size()) * 16 + 4096;
    const Array<int>::Uninitialized whole;
    std::vector<int> personCount;
    QHash<int, int> sparseCount;
    if (!flat) {
        for (int i = 0; i < chainIds.size(); ++i)
            sparseCount.insert(cid[i], chainToPersons->targetCount(cid[i]));
    }

    // A large result is built in a few parts at once: each part's rows are those of a run of texts,
    // and the parts are joined in order, so the rows are the same as from one walk.
    const int textCount = textIds.size();
    const int parts = textCount >= kRowsInParts ? std::min(rowPool().maxThreadCount() + 1, 4) : 1;
    auto inParts = [parts](int count, const std::function<void(int, int, int)>& work) {
        QVector<QFuture<void>> others;
        for (int p = 1; p < parts; ++p) {
            const int from = int(qint64(count) * p / parts), to = int(qint64(count) * (p + 1) / parts);
            others.append(QtConcurrent::run(&rowPool(), [&work, p, from, to] { work(p, from, to); }));
        }
        work(0, 0, int(qint64(count) / parts));
        for (QFuture<void>& f : others)
            f.waitForFinished();
    };
    if (flat) {
        personCount.resize(size_t(std::max<qint64>(0, span)));
        int* table = personCount.data();
        // Slots of chains not found stay -1; each part fills its own span's slots and its chains'.
        inParts(int(personCount.size()), [table](int, int from, int to) {
            std::fill(table + from, table + to, -1);
        });
        const Relation& persons = *chainToPersons;
        inParts(chainIds.size(), [table, cid, lo, &persons](int, int from, int to) {
            for (int i = from; i < to; ++i)
                table[cid[i] - lo] = persons.targetCount(cid[i]);
        });
    }

    // One walk over each text's chains, in the text's own order. Every chain tested is written and
    // kept only when found, so the loop has no branch on the answer; a part's buffers hold the most
    // rows its walk can give (every chain of its texts).
    struct Part {
        std::unique_ptr<int[]> found, owners, lines;
        size_t n = 0;
    };
    std::vector<Part> built;
    built.resize(size_t(parts));
    const Relation& walk = *textToChains;
    const int* ids = textIds.data();
    const int* table = personCount.data();
    const unsigned width = unsigned(personCount.size());
    auto walkTexts = [&](int index, int from, int to) {
        size_t capacity = 0;
        for (int i = from; i < to; ++i) {
            const int* first = nullptr;
            capacity += size_t(walk.targetsOf(ids[i], first));
        }
        Part& part = built[size_t(index)];
        part.found.reset(new int[capacity + 1]);
        part.owners.reset(new int[capacity + 1]);
        part.lines.reset(new int[capacity + 1]);
        int* foundOut = part.found.get();
        int* ownersOut = part.owners.get();
        int* linesOut = part.lines.get();
        size_t n = 0;
        for (int i = from; i < to; ++i) {
            const int* first = nullptr;
            const int m = walk.targetsOf(ids[i], first);
            const int owner = ids[i];
            for (int k = 0; k < m; ++k) {
                const int c = first[k];
                const unsigned at = unsigned(c) - unsigned(lo);
                const int persons = !flat ? sparseCount.value(c, -1) : at < width ? table[at] : -1;
                foundOut[n] = c;
                ownersOut[n] = owner;
                linesOut[n] = persons;
                n += persons >= 0 ? 1 : 0;
            }
        }
        part.n = n;
    };
    inParts(textCount, walkTexts);

    size_t n = 0;
    std::vector<size_t> starts;
    for (const Part& part : built) {
        starts.push_back(n);
        n += part.n;
    }
    Array<int> chainColumn(int(n), whole), textColumn(int(n), whole), lineCounts(int(n), whole);
    int* chainOut = chainColumn.data();
    int* textOut = textColumn.data();
    int* linesOut = lineCounts.data();
    inParts(parts, [&](int, int from, int to) {
        for (int p = from; p < to; ++p) {
            const Part& part = built[size_t(p)];
            if (part.n == 0)
                continue;
            std::memcpy(chainOut + starts[size_t(p)], part.found.get(), sizeof(int) * part.n);
            std::memcpy(textOut + starts[size_t(p)], part.owners.get(), sizeof(int) * part.n);
            std::memcpy(linesOut + starts[size_t(p)], part.lines.get(), sizeof(int) * part.n);
        }
    });
    Array<Array<int>> data(2);
    data[0] = chainColumn;
    data[1] = textColumn;
    result->setData(data, terms, termIndex);
    if (result->data.size() > 0 && result->data[0].size() == lineCounts.size())
        result->lineCounts = lineCounts;
    return v;
}

HighlightedString ChainsProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row,
                                               qint32 kind)
{
    if (result.isNull() || column < 0 || column >= result->data.size() || row < 0 ||
        row >= result->data[column].size())
        return HighlightedString();
    const int id = result->data[column][row];
    switch (kind) {
    case 1: {
        const Ref<Indexer> indexer = app->getIndexer();
        const Ref<Relation> chainToPersons = indexer.isNull() ? Ref<Relation>() : indexer->getRelation(chainsPersons);
        const ChainQuery q = result->queryValues.isEmpty() ? ChainQuery()
                                                           : queryCache.value(result->queryValues.at(0).toString());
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

Array<Array<int>> ChainsProcessor::chainMarks(const ChainQuery& query, const Array<int>& persons,
                                              const QStringList& names)
{
    const int n = persons.size();
    QVector<bool> marked(n, false);
    if (query.consequent) {
        const int k = query.persons.size();
        int i = 0;
        while (k > 0 && i + k <= n) {
            int j = 0;
            while (j < k && persons[i + j] == query.persons.at(j))
                ++j;
            if (j == k) {
                for (int m = i; m < i + k; ++m)
                    marked[m] = true;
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
    const int column = t.value(QStringLiteral("view-type")) == QLatin1String("connections") ? 2 : 1;
    if (column >= result->data.size() || row < 0 || row >= result->data[column].size())
        return Ref<HitMarks>();
    return Ref<HitMarks>(new HitMarks(name, result->data[column][row]));
}

QString ChainsProcessor::getResultEntityType()
{
    return textName;
}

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
        for (int k = 0; k < persons.size(); ++k)
            names.append(personName(persons[k]));
        answer->chains.append(names);
    }
    return answer;
}
